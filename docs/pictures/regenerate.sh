#!/bin/sh
# Regenerates the pictures of the documentation from the scripts beside this
# file (textedit-run) and from the demo's tour. Usage: regenerate.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
for script in "$here"/*.run; do
    "$build/textedit-run" --png-dir "$here" "$script" > /dev/null
    echo "made $(basename "$script" .run).png"
done
"$build/textedit-demo" --headless --png "$here/demo.png"
