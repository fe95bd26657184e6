#!/bin/sh
# Runs scripts/check-includes.sh on small source trees, each holding one kind of include, and checks that it
# refuses exactly the ones against the order of folders.
set -u
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case <name> <expected: pass|fail> <file>=<include line>...: a tree of the named files, each holding its line.
case_() {
    name=$1 expected=$2
    shift 2
    tree="$work/$name"
    mkdir -p "$tree/ui/editor" "$tree/processor" "$tree/engine/bus" "$tree/engine/render" "$tree/records" "$tree/platform/net"
    for f in ui/editor/KorvalinSyncEditor.h processor/KorvalinSyncProcessor.cpp engine/bus/Bus.h engine/render/Render.h \
             records/Record.h platform/net/Net.h; do : > "$tree/$f"; done
    for entry in "$@"; do
        file=${entry%%=*}
        mkdir -p "$tree/$(dirname "$file")"
        printf '%s\n' "${entry#*=}" >> "$tree/$file"
    done
    if sh "$check" "$tree" > "$work/$name.out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "$name: expected $expected, the check gave $got:"; cat "$work/$name.out"
        failures=$((failures + 1))
    fi
}

case_ alongTheOrder pass 'ui/editor/KorvalinSyncEditor.h=#include "processor/KorvalinSyncProcessor.cpp"' \
                         'engine/bus/Bus.h=#include "records/Record.h"' 'records/Record.h=#include "platform/net/Net.h"'
case_ theProcessorCreatesItsEditor pass 'processor/KorvalinSyncProcessor.cpp=#include "ui/editor/KorvalinSyncEditor.h"'
case_ besideTheFile pass 'engine/bus/Bus.h=#include "../render/Render.h"'
case_ platformIncludesRecords fail 'platform/net/Net.h=#include "records/Record.h"'
case_ angleBrackets fail 'records/Record.h=#include <engine/bus/Bus.h>'
case_ spacedDirective fail 'engine/bus/Bus.h=  #  include "ui/editor/KorvalinSyncEditor.h"'
case_ relativeUpward fail 'engine/bus/Bus.h=#include "../../processor/KorvalinSyncProcessor.cpp"'
case_ loopInsideATopFolder fail 'engine/bus/Bus.h=#include "engine/render/Render.h"' 'engine/render/Render.h=#include "engine/bus/Bus.h"'
case_ unplacedFolder fail 'extra/Extra.h=#include "records/Record.h"'

[ "$failures" -eq 0 ] && echo "the include check refuses exactly the includes against the order"
exit "$failures"
