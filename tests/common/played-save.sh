#!/bin/sh
# played-save.sh NEW_GAME_JSON DATA_TOOL DIR: writes DIR/qv.t1, the new-game save marked as a
# version-101 save, whose load gives the player a finished tutorial. Host runs that play a flow
# start from it, so the tutorial's overlay does not take their taps.
set -e
mkdir -p "$3"
sed '0,/{/s//{"version":101,/' "$1" > "$3/played.json"
"$2" encipher "$3/played.json" "$3/qv.t1"
