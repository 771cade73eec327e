# The version comes from project(VERSION) alone. The operator has always seen it with two-digit minor, patch
# and tweak parts ("1.07.03.05"), so that form is made here once instead of being typed into each window.
function(karolix_two_digits out value)
    if(value LESS 10)
        set(value "0${value}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

karolix_two_digits(_minor "${PROJECT_VERSION_MINOR}")
karolix_two_digits(_patch "${PROJECT_VERSION_PATCH}")
karolix_two_digits(_tweak "${PROJECT_VERSION_TWEAK}")
set(KAROLIX_VERSION_SHOWN "${PROJECT_VERSION_MAJOR}.${_minor}.${_patch}.${_tweak}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/karolix/Version.h @ONLY)

add_library(karolix_version INTERFACE)
target_include_directories(karolix_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
