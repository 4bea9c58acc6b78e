#!/bin/bash
# Runs the level bot's difficulty report on a Slurm cluster: a job array of N shards, then a
# merge job that starts when every shard has ended well (afterok) and writes report.json and
# curve.png into the output folder, which every node must share.
#
#   tools/cluster/slurm-report.sh --shards 8 --out /shared/run1 [--bot PATH] [--cpus C] [--wait] \
#       -- --levels 1-192 --runs 200 --seed 1
#
# Prints the two job ids. --wait returns when the merge has ended, with its status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shards="" out="" bot=sweetswap-bot cpus=1 wait=0
usage() { echo "usage: $0 --shards N --out DIR [--bot PATH] [--cpus C] [--wait] -- BOT-ARGS..." >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --shards) shards=${2:-}; shift 2 ;;
    --out) out=${2:-}; shift 2 ;;
    --bot) bot=${2:-}; shift 2 ;;
    --cpus) cpus=${2:-}; shift 2 ;;
    --wait) wait=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[[ $shards =~ ^[1-9][0-9]{0,4}$ ]] && [ -n "$out" ] && [[ $cpus =~ ^[1-9][0-9]{0,3}$ ]] || usage
mkdir -p "$out/logs"
out=$(cd "$out" && pwd)
command -v "$bot" >/dev/null || { echo "$0: no sweetswap-bot at '$bot' (give --bot PATH)" >&2; exit 2; }
bot=$(command -v "$bot")
rm -f "$out"/shard-*.json "$out"/.shard-*.json.part "$out/report.json" "$out/curve.png"

array=$(SHARD_DIR="$out" SWEETSWAP_BOT="$bot" sbatch --parsable --export=ALL \
  --array="0-$((shards - 1))" --cpus-per-task="$cpus" --output="$out/logs/shard-%a.log" \
  "$here/difficulty-report.sbatch" "$@")
array=${array%%;*}
# The merge names every shard file, so a shard that is missing makes it fail loudly.
files=""
for ((k = 0; k < shards; k++)); do files+=" $(printf '%q' "$out/shard-$k.json")"; done
merge_cmd="$(printf '%q' "$bot") merge$files --report $(printf '%q' "$out/report.json") --plot $(printf '%q' "$out/curve.png")"
waitflag=()
[ $wait = 1 ] && waitflag=(--wait)
echo "shards: job $array"
merge=$(sbatch --parsable "${waitflag[@]}" --job-name=sweetswap-merge --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes --output="$out/logs/merge.log" --wrap "$merge_cmd") || {
  echo "$0: the merge failed (see $out/logs/)" >&2; exit 1; }
echo "merge: job ${merge%%;*}"
