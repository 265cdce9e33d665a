#!/usr/bin/env bash
# A throw-away single-node cluster on this machine (munged, slurmctld,
# slurmd), everything under one state directory.
#
#   cluster.sh start DIR   starts it; then SLURM_CONF=DIR/slurm.conf
#   cluster.sh stop DIR    cancels its jobs, stops the daemons, removes DIR
#
# A daemon that does not come up fails the start with the logs shown.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

show_logs() {
  local dir=$1 f
  for f in "$dir"/munged.log "$dir"/slurmctld.log "$dir"/slurmd.log; do
    [ -f "$f" ] || continue
    echo "----- $f" >&2
    tail -n 60 "$f" >&2
  done
}

start() {
  local dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  mkdir -p "$dir/state" "$dir/spool"
  local host ctld slurmd cpus
  host=$(hostname -s)
  ctld=$(free_port)
  slurmd=$(free_port)
  while [ "$slurmd" = "$ctld" ]; do slurmd=$(free_port); done
  cpus=$(nproc)
  sed -e "s|@DIR@|$dir|g" -e "s|@HOST@|$host|g" -e "s|@CTLD_PORT@|$ctld|g" \
    -e "s|@SLURMD_PORT@|$slurmd|g" -e "s|@CPUS@|$cpus|g" "$here/slurm.conf.in" >"$dir/slurm.conf"
  export SLURM_CONF=$dir/slurm.conf

  # A key of our own, so the machine's munge setup is never touched.
  head -c 1024 /dev/urandom >"$dir/munge.key"
  chmod 400 "$dir/munge.key"
  munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
    --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" --force ||
    { show_logs "$dir"; echo "munged did not start" >&2; return 1; }
  slurmctld -f "$dir/slurm.conf" || { show_logs "$dir"; echo "slurmctld did not start" >&2; return 1; }
  slurmd -f "$dir/slurm.conf" -N "$host" || { show_logs "$dir"; echo "slurmd did not start" >&2; return 1; }

  local i state=""
  for i in $(seq 1 60); do
    state=$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1 || true)
    case $state in idle | mix | alloc) echo "cluster up in $dir (node $host, $cpus CPUs)"; return 0 ;; esac
    sleep 1
  done
  show_logs "$dir"
  echo "the cluster did not come up (node state: '${state:-none}')" >&2
  return 1
}

stop() {
  local dir=$1 name pid
  [ -d "$dir" ] || return 0
  export SLURM_CONF=$dir/slurm.conf
  scancel --full --quiet --user="$(id -un)" 2>/dev/null || true
  for name in slurmd slurmctld munged; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}

case ${1:-} in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
