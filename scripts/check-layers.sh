#!/usr/bin/env bash
# The layering of docs/architecture.md, checked against the sources and the build: every
# #include "x/..." of a file in src/<layer>/ must name a layer that <layer> may use, and so must
# every kelmora_* library that src/<layer>/CMakeLists.txt links. An include or a link that
# points up a layer (the engine reaching for the domain, the domain for a front end, the
# command line for the wizard) fails ./test with the file and the line.
set -euo pipefail
cd "${1:-$(dirname "$0")/../src}"  # another tree to check, for a test of the check
declare -A may=(
    [core]="core"
    [platform]="core platform"
    [paradox]="core platform paradox"
    [data]="core platform paradox data"
    [demo]="core platform paradox data demo"
    [care]="core platform paradox data care"
    [billing]="core platform paradox data care billing"
    [app]="core platform paradox data care billing app"
    [reports]="core platform paradox data care billing app reports"
    [cli]="core platform paradox data care billing demo app reports cli"
    [gui]="core platform paradox data care billing app reports gui"
)
bad=0
for dir in */; do
    layer=${dir%/}
    allowed=${may[$layer]:-}
    if [ -z "$allowed" ]; then
        echo "src/$layer: keine Schicht in scripts/check-layers.sh" >&2
        bad=1
        continue
    fi
    while IFS=: read -r file line text; do
        used=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$text")
        case " $allowed " in
            *" $used "*) ;;
            *)
                echo "src/$file:$line: $layer darf $used nicht einbinden: $text" >&2
                bad=1
                ;;
        esac
    done < <(grep -Hn '^#include "[a-z_]*/' "$layer"/*.h "$layer"/*.cpp 2>/dev/null || true)
done
# The libraries of the build, by layer.
declare -A layerOf=(
    [kelmora_core]=core [kelmora_platform]=platform [kelmora_platform_doubles]=platform [kelmora_paradox]=paradox
    [kelmora_data]=data [kelmora_demo]=demo [kelmora_care]=care [kelmora_billing]=billing
    [kelmora_app]=app [kelmora_reports]=reports [kelmora_report_painter]=reports
    [kelmora_cli_lib]=cli [kelmora_gui]=gui
)
for dir in */; do
    layer=${dir%/}
    allowed=${may[$layer]:-}
    [ -n "$allowed" ] && [ -f "$layer/CMakeLists.txt" ] || continue
    while IFS=: read -r line lib; do
        used=${layerOf[$lib]:-}
        if [ -z "$used" ]; then
            echo "src/$layer/CMakeLists.txt:$line: $lib ist keiner Schicht zugeordnet" >&2
            bad=1
            continue
        fi
        case " $allowed " in
            *" $used "*) ;;
            *)
                echo "src/$layer/CMakeLists.txt:$line: $layer darf $lib ($used) nicht linken" >&2
                bad=1
                ;;
        esac
    done < <(awk '/target_link_libraries/,/\)/ { print NR ": " $0 }' "$layer/CMakeLists.txt" |
        grep -o '^[0-9]*:\|kelmora_[a-z_]*' | awk '/:$/ { n = $0; next } { print n $0 }' |
        sed 's/: */:/' | grep -v ":kelmora_$layer\b" || true)
done
[ "$bad" -eq 0 ] && echo "Schichten in Ordnung: keine Einbindung zeigt nach oben"
exit "$bad"
