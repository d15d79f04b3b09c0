#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: bash tools/check_symbols.sh PREFIX
#
# Lists every global symbol that the QOX1 libraries installed under PREFIX
# define (static archives and shared objects alike) and fails on any that a
# program of its own could collide with: a name outside namespace qox1 that
# the public headers (PREFIX/include/qox1) do not declare. The standard
# library's own template instantiations, which every program may carry, are
# let through when they are weak.
set -euo pipefail
prefix=${1:?usage: check_symbols.sh PREFIX}
headers=$prefix/include/qox1
[ -d "$headers" ] || { echo "FAIL: no public headers in $headers" >&2; exit 1; }
mapfile -t libs < <(find "$prefix" \( -name 'libqox1*.a' -o -name 'libqox1*.so*' \) \( -type f -o -type l \) | sort)
[ "${#libs[@]}" -gt 0 ] || { echo "FAIL: no QOX1 libraries under $prefix" >&2; exit 1; }

# Every identifier the public headers spell outside comments and strings.
declared=$(mktemp)
trap 'rm -f "$declared"' EXIT
cat "$headers"/*.h | sed -e 's://.*$::' -e 's/"[^"]*"//g' | tr -c 'A-Za-z0-9_\n' ' ' | tr ' ' '\n' |
    grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | sort -u >"$declared"

bad=0
checked=0
for lib in "${libs[@]}"; do
    [ -L "$lib" ] && continue  # the same file under its link name
    case $lib in
    *.a) listing=$(nm -C -g --defined-only "$lib" 2>/dev/null) ;;
    *) listing=$(nm -C -D --defined-only "$lib") ;;
    esac
    # "address type name", the name demangled; undefined symbols are left out.
    while IFS= read -r line; do
        [[ $line =~ ^[0-9a-fA-F]*\ ([A-Za-z])\ (.*)$ ]] || continue
        type=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
        checked=$((checked + 1))
        bare=$name
        for lead in 'vtable for ' 'typeinfo for ' 'typeinfo name for ' 'guard variable for ' 'VTT for '; do
            bare=${bare#"$lead"}
        done
        # A function template's instantiation is spelled with its return type.
        [[ $bare =~ ^[A-Za-z_][A-Za-z0-9_:]*\ ((std|__gnu_cxx)::.*)$ ]] && bare=${BASH_REMATCH[1]}
        case $bare in
        qox1::*) continue ;;
        std::* | __gnu_cxx::* | __cxxabiv1::*)
            [[ $type =~ [WVu] ]] && continue
            echo "$lib: $name: a strong definition in namespace std" >&2
            bad=$((bad + 1))
            continue
            ;;
        _init | _fini | _edata | _end | __bss_start | DW.ref.__gxx_personality_v0) continue ;;  # the tool chain's own
        esac
        if [[ $bare == operator* ]]; then
            # An operator is ours to define when it takes one of our types.
            args=${bare#*(}
            first=$(tr -c 'A-Za-z0-9_' '\n' <<<"$args" | grep -xFf "$declared" | grep -v -x -E 'int|char|const|unsigned' | head -1 || true)
        else
            # The name as the program would spell it: up to the first scope,
            # template argument list, ABI tag or parameter list.
            first=${bare%%[(<\[]*}
            first=${first%%::*}
            grep -qxF -- "$first" "$declared" || first=""
        fi
        if [ -z "$first" ]; then
            echo "$lib: $name ($type): not declared by the public headers and not in namespace qox1" >&2
            bad=$((bad + 1))
        fi
    done <<<"$listing"
done
if [ "$checked" = 0 ]; then
    echo "FAIL: no symbols read from ${libs[*]}" >&2
    exit 1
fi
if [ "$bad" != 0 ]; then
    echo "FAIL: $bad global symbols could collide with a program's own names" >&2
    exit 1
fi
echo "symbols: $checked global symbols in ${#libs[@]} libraries, each public or in namespace qox1"
