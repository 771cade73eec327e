"""The built karolix-cli as the tests of the world set run it: a directory made by `init`, which imports the world
set, and VINs identified there with `identify --json`, one JSON object a line."""

import json
import subprocess


def init(cli, data, timeout):
    made = subprocess.run([cli, "--data", data, "init"], capture_output=True, text=True, timeout=timeout)
    if made.returncode != 0:
        raise AssertionError("init failed: " + made.stderr)


def identify(cli, data, vins, timeout, batch=True):
    """The parsed lines, in the order answered; `batch` sends the VINs on standard input as an operator's batch
    does, otherwise they go on the command line."""
    if batch:
        args, stdin = ["-"], "\n".join(vins) + "\n"
    else:
        args, stdin = list(vins), None
    run = subprocess.run([cli, "--data", data, "identify", "--json"] + args, input=stdin, capture_output=True,
                         text=True, timeout=timeout)
    return [json.loads(line) for line in run.stdout.splitlines() if line.strip()]


def by_vin(lines):
    return {line["vin"]: line for line in lines}
