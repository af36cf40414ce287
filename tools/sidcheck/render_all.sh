#!/bin/sh
# Renders every subtune of checks.prg into DIR/subNN.pcm with the given renderer command, e.g.
#   tools/sidcheck/render_all.sh OUT build/debug/tools/sidcheck/sid_render ours
#   tools/sidcheck/render_all.sh OUT "/tmp/sidref-render OUT/checks.sid" ref1 --builder MODEL
# The first form runs our player on the program; the second any renderer taking
# "SUBTUNE SECONDS OUT.pcm" after its own arguments (a .sid made by the comparison scripts), here
# the reference in ../shared/sidref, whose README names the --builder values of its two 6581
# models; render each into a directory of its own.
set -e
dir=$1; renderer=$2; name=$3; shift 3
mkdir -p "$dir/$name"
while read -r sub label ticks rest; do
    seconds=$(( ticks / 50 + 1 ))
    out="$dir/$name/$(printf 'sub%02d.pcm' "$sub")"
    case "$renderer" in
    *sid_render) "$renderer" "$dir/checks.prg" "$sub" "$seconds" "$out" ;;
    *) $renderer "$sub" "$seconds" "$out" "$@" --quiet 2>/dev/null ;;
    esac
done < "$dir/checks.txt"
