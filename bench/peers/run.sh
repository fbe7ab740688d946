#!/bin/sh
# Runs the comparison's harnesses (built in DIR) one after the other and
# prints one markdown table of their medians, with the machine's load before
# and after. The harnesses of FLTK, GTK and QScintilla run on a headless X
# server of their own (xvfb-run, which stops the server it started).
#   bench/peers/run.sh DIR
set -eu
dir=${1:?usage: run.sh BUILD_DIR/bench/peers}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

for h in ours fltk gtk qsci; do
    for args in "times" "rss nowrap" "rss wrap"; do
        if [ "$h" = ours ]; then
            "$dir/peer_$h" $args >>"$out/$h" 2>>"$out/$h.err"
        else
            xvfb-run -n 57 -a -s "-screen 0 1024x768x24" "$dir/peer_$h" $args >>"$out/$h" 2>>"$out/$h.err"
        fi
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

get() { awk -v k="$2" '$1 == k { print $2 }' "$out/$1"; }
row() {  # title, key [, second key]
    line="| $1 |"
    for h in ours fltk gtk qsci; do
        v=$(get $h "$2")
        [ $# -ge 3 ] && v="$v / $(get $h "$3")"
        line="$line $v |"
    done
    echo "$line"
}

echo "| workload | ours | FLTK | GTK3 | QScintilla |"
echo "|---|---|---|---|---|"
row "load, no wrap (ms)" load_nowrap_ms
row "load, wrapped (ms)" load_wrap_ms
row "keystroke mid-text, no wrap / wrapped (us)" key_nowrap_us key_wrap_us
row "paragraph of a position / position of a paragraph (us)" para_of_pos_us pos_of_para_us
row "peak RSS, no wrap / wrapped (MiB)" rss_nowrap_mib rss_wrap_mib
echo
echo "Load average (1, 5, 15 min): $load_before before, $load_after after."
same=yes
for h in fltk gtk qsci; do
    [ "$(get $h check_para_of) $(get $h check_pos_of)" = "$(get ours check_para_of) $(get ours check_pos_of)" ] || same=no
done
echo "Lookup answers agree across the widgets: $same."
