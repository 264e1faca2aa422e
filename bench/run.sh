#!/usr/bin/env bash
# Whole-process benchmark of quarnel against its peers on the same inputs.
#
#   bench/run.sh [SIZE ...]      image sizes, default 16M 64M
#   GROWTH="64M 256M" bench/run.sh   also times quarnel alone at two sizes
#   FLOOR_SIZES="32M" bench/run.sh   sizes of the floor table (32M 256M)
#   BEFORE="old/quarnel ..." bench/run.sh  earlier builds timed beside, in
#                                    the floor table
#
# Installs the peers from Debian's packages when they are missing, builds a
# release quarnel and the input generator, and prints a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v objcopy >/dev/null || need+=(binutils)
command -v srec_cat >/dev/null || need+=(srecord)
command -v xxd >/dev/null || need+=(xxd)
[ -x /usr/bin/time ] || need+=(time)
[ -f /usr/share/python3-intelhex/hex2bin.py ] || need+=(python3-intelhex)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update && apt-get install -y "${need[@]}"
fi

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BENCHMARKS=ON \
  -DQUARNEL_TESTS=OFF >/dev/null
cmake --build build/bench -j2 >/dev/null

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16M 64M)
growth=()
[ -z "${GROWTH:-}" ] || growth=(--growth $GROWTH)
python3 bench/compare.py --quarnel build/bench/quarnel \
  --generator build/bench/gen_hex --sizes "${sizes[@]}" "${growth[@]}"
echo
# Every job against the floor of copying its bytes, and a short run against
# cat (FLOOR_SIZES="" leaves this out).
floor_sizes=(${FLOOR_SIZES-32M 256M})
[ ${#floor_sizes[@]} -eq 0 ] || exec python3 bench/floor.py \
  --quarnel build/bench/quarnel --generator build/bench/gen_hex \
  --sizes "${floor_sizes[@]}" $(for b in ${BEFORE:-}; do echo --before "$b"; done)
