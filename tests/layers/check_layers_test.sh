#!/usr/bin/env bash
# scripts/check-layers passes the tree as it is and fails, naming the file, line and
# header, on each include planted into a copy of it: one that reaches up a layer, one
# sideways, one into admin, and ones that try to get round the table; and on the includes
# a layer already has once the table takes away a layer it stands on; and on includes
# that make two files of one layer stand on each other, directly or round a longer loop.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

"$check" "$root/src" || { echo "FAIL: the tree itself breaks the layers"; failures=$((failures + 1)); }

# file of src/ | include line planted at its end | what the check must say
plants=(
    'store/records.cpp|#include "app/main_menu.hpp"|src/store/records.cpp:[0-9]*: includes "app/main_menu.hpp"; store may include only from: store util'
    'util/cp437.hpp|#include "store/records.hpp"|src/util/cp437.hpp:[0-9]*: includes "store/records.hpp"'
    'term/console.cpp|#include "store/vote_store.hpp"|src/term/console.cpp:[0-9]*: includes "store/vote_store.hpp"'
    'door/drop_file.cpp|  #  include "app/voting.hpp"|src/door/drop_file.cpp:[0-9]*: includes "app/voting.hpp"'
    'admin/file_check.cpp|#include "door/door_info.hpp"|src/admin/file_check.cpp:[0-9]*: includes "door/door_info.hpp"'
    'store/records.cpp|#include <app/main_menu.hpp>|src/store/records.cpp:[0-9]*: includes "app/main_menu.hpp"'
    'store/records.cpp|#include "../app/main_menu.hpp"|src/store/records.cpp:[0-9]*: includes "../app/main_menu.hpp"'
    'store/records.cpp|#include "store/../app/main_menu.hpp"|src/store/records.cpp:[0-9]*: includes "store/../app/main_menu.hpp"'
    'store/records.cpp|#include "main_menu.hpp"|src/store/records.cpp:[0-9]*: includes "main_menu.hpp"'
    'admin_main.cpp|#include "app/plebix_main.hpp"|src/admin_main.cpp:[0-9]*: includes "app/plebix_main.hpp"'
    'tools/extra.cpp||src/tools/extra.cpp: in no layer'
    'store/records.hpp|#include "store/vote_store.hpp"|src/store: includes run in a loop: .*records'
    'app/topic_list.cpp|#include "app/prompts.hpp"|src/app: includes run in a loop: .*prompts'
    'layers.txt|door: term util|src/door/[a-z_]*\.[ch]pp:[0-9]*: includes "store/[a-z_]*\.hpp"; door may include only from: door term util'
)

for plant in "${plants[@]}"; do
    IFS='|' read -r file line expected <<<"$plant"
    rm -rf "$scratch/src"
    cp -r "$root/src" "$scratch/src"
    mkdir -p "$(dirname "$scratch/src/$file")"
    echo "$line" >>"$scratch/src/$file"
    if said=$("$check" "$scratch/src" 2>&1); then
        echo "FAIL: $file with $line passed"
        failures=$((failures + 1))
    elif ! grep -q -- "^$expected" <<<"$said"; then
        echo "FAIL: $file with $line said:"$'\n'"$said"
        failures=$((failures + 1))
    fi
done

((failures == 0)) && echo "every planted include was found"
exit $((failures > 0))
