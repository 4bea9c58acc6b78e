#!/bin/bash
# One task of a Slurm job array: plays one shard of the difficulty report. sweetswap-bot reads
# its shard from SLURM_ARRAY_TASK_ID / SLURM_ARRAY_TASK_COUNT, so every task runs the same
# command. Submitted by slurm-report.sh (which also queues the merge); by hand:
#   SHARD_DIR=/shared/run1 sbatch --array=0-7 difficulty-report.sbatch --levels 1-192 --runs 200
# Arguments are the bot's (levels, runs, policy, seed, ...), the same for every task.
#SBATCH --job-name=sweetswap-shard
#SBATCH --cpus-per-task=1
set -euo pipefail
: "${SHARD_DIR:?SHARD_DIR must name a folder every node can write}"
bot=${SWEETSWAP_BOT:-sweetswap-bot}
task=${SLURM_ARRAY_TASK_ID:?run this as a task of a job array (sbatch --array=0-N)}
# Written under a temporary name and moved, so a shard that is there is whole.
tmp="$SHARD_DIR/.shard-$task.json.part"
"$bot" --jobs "${SLURM_CPUS_PER_TASK:-1}" "$@" --report "$tmp"
mv -f "$tmp" "$SHARD_DIR/shard-$task.json"
