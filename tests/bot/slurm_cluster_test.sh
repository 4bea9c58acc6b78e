#!/bin/bash
# The difficulty report on a real Slurm cluster of one controller and one node on this machine:
# a job array of 4 shards over 24 levels, merged by the dependent merge job, must equal a single
# run of the same levels byte for byte. Needs root, Slurm and munge (scripts/install-deps.sh);
# without them it is skipped (status 77). No systemd: the daemons run from a private
# configuration in a temporary folder, on ports of their own, and are stopped by their pid files.
#   slurm_cluster_test.sh BOT DATA-DIR SOURCE-DIR
set -euo pipefail
bot=$1 data=$2 src=$3
if [ "$(id -u)" != 0 ] || ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
  echo "skipped: needs root, slurm-wlm and munge" >&2
  exit 77
fi
tmp=$(mktemp -d /tmp/sweetswap-slurm.XXXXXX)
stop() {
  for d in slurmd slurmctld munged; do
    [ -f "$tmp/$d.pid" ] && kill "$(cat "$tmp/$d.pid")" 2>/dev/null || true
  done
  sleep 0.5
  for d in slurmd slurmctld munged; do
    [ -f "$tmp/$d.pid" ] && kill -9 "$(cat "$tmp/$d.pid")" 2>/dev/null || true
  done
  [ "${KEEP:-0}" = 1 ] || rm -rf "$tmp"
}
trap stop EXIT
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/out"
chmod 700 "$tmp"
head -c 1024 /dev/urandom > "$tmp/munge.key"
chmod 400 "$tmp/munge.key"
munged -f --key-file="$tmp/munge.key" --socket="$tmp/munge.socket" --pid-file="$tmp/munged.pid" \
  --log-file="$tmp/munged.log" --seed-file="$tmp/munged.seed"

node=$(hostname -s)
# Ports of this test's own, away from Slurm's defaults and from other copies of the test.
port=$((20000 + ($$ % 2000) * 2))
cat > "$tmp/slurm.conf" <<CONF
ClusterName=sweetswap-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF" -N "$node"
for i in $(seq 100); do
  sinfo -h -o %t 2>/dev/null | grep -qx idle && break
  [ "$i" = 100 ] && { echo "the Slurm node never came up" >&2; tail -5 "$tmp"/slurm*.log >&2; exit 1; }
  sleep 0.2
done

args=(--data "$data" --levels 1-24 --runs 3 --seed 7 --quick-end)
start=$(date +%s.%N)
"$src/tools/cluster/slurm-report.sh" --shards 4 --out "$tmp/out" --bot "$bot" --wait -- "${args[@]}" || {
  echo "the cluster run failed:" >&2; cat "$tmp"/out/logs/*.log >&2; exit 1; }
end=$(date +%s.%N)
"$bot" "${args[@]}" --report "$tmp/single.json" --plot "$tmp/single.png" >/dev/null 2>&1
ls "$tmp"/out/shard-*.json | wc -l | grep -qx 4 || { echo "not 4 shard files" >&2; exit 1; }
cmp "$tmp/single.json" "$tmp/out/report.json" || { echo "merged report differs from a single run" >&2; exit 1; }
cmp "$tmp/single.png" "$tmp/out/curve.png" || { echo "merged plot differs from a single run" >&2; exit 1; }
printf 'Slurm: 4 shards of 24 levels merged equal to a single run (cluster run %.1f s)\n' \
  "$(awk "BEGIN { print $end - $start }")"
