#!/usr/bin/env python3
"""The Kubernetes manifest of the difficulty report, read as Kubernetes would read it (no cluster
runs here): an Indexed Job whose completions are the shards the bot is told of, writing to a
shared volume, and a merge Job that waits for all of those shards before it merges them."""
import re
import sys

import yaml

path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    docs = [d for d in yaml.safe_load_all(f) if d]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


by_name = {(d["kind"], d["metadata"]["name"]): d for d in docs}
shards = by_name.get(("Job", "sweetswap-shards"))
merge = by_name.get(("Job", "sweetswap-merge"))
claim = by_name.get(("PersistentVolumeClaim", "sweetswap-shards"))
check(shards and merge and claim, "a shards Job, a merge Job and their volume claim")
if failures:
    sys.exit("\n".join(failures))

check("ReadWriteMany" in claim["spec"]["accessModes"], "the volume is shared by pods on many nodes")
job = shards["spec"]
check(job.get("completionMode") == "Indexed", "the shards Job is an Indexed Job")
n = job.get("completions")
check(isinstance(n, int) and n >= 1, "completions is the number of shards")
check(job.get("parallelism", 1) <= n, "no more pods at once than shards")
pod = job["template"]["spec"]
check(pod.get("restartPolicy") in ("Never", "OnFailure"), "a Job's pods do not restart always")
command = " ".join(pod["containers"][0]["command"] + pod["containers"][0]["args"])
m = re.search(r"--shards (\d+)", command)
check(m and int(m.group(1)) == n, "the bot is told the number of shards the Job completes")
check("--shard " not in command, "the shard comes from JOB_COMPLETION_INDEX")
check("JOB_COMPLETION_INDEX" in command, "each pod writes the shard of its index")


def mounts(pod_template, containers):
    claims = {v["name"]: v.get("persistentVolumeClaim", {}).get("claimName")
              for v in pod_template.get("volumes", [])}
    return [claims.get(m["name"]) for c in containers for m in c.get("volumeMounts", [])]


check(mounts(pod, pod["containers"]) == ["sweetswap-shards"], "shards go to the shared volume")

mpod = merge["spec"]["template"]["spec"]
inits = mpod.get("initContainers", [])
check(len(inits) == 1, "the merge waits in an init container")
env = {e["name"]: e["value"] for c in inits + mpod["containers"] for e in c.get("env", [])}
check(env.get("SHARDS") == str(n), "the merge waits for as many shards as the Job completes")
wait = " ".join(inits[0]["command"] + inits[0]["args"]) if inits else ""
check("shard-*.json" in wait and "SHARDS" in wait, "the wait counts the shard files")
merge_cmd = " ".join(mpod["containers"][0]["command"] + mpod["containers"][0]["args"])
check("sweetswap-bot merge" in merge_cmd and "--report" in merge_cmd, "the merge Job merges")
check(set(mounts(mpod, inits + mpod["containers"])) == {"sweetswap-shards"},
      "the merge reads the same volume")
check(merge["spec"].get("backoffLimit") == 0, "a merge that refuses its shards is not retried")
if failures:
    sys.exit("manifest faults:\n" + "\n".join(failures))
print(f"manifest: {n} indexed shards, merge waits for {n}")
