namespace karolix { }
