#!/bin/sh
# Stands in for the updater in process tests: records its arguments beside the information file.
printf '%s\n' "$@" > "$2.args"
