# Sourced by the scripts that run tests: every process they start carries a mark in its
# environment, and when the script ends, any process still carrying it (a server, a busy loop,
# a program under test left behind) is named, killed, and turns the script's result into a
# failure. Only this user's processes are read, and the script's own ancestors are not counted.

# Marks what the calling script starts from now on (a script started by a marked one keeps the
# mark it inherited).
corvane_mark_processes() {
  if [[ -z ${CORVANE_RUN_MARK:-} ]]; then
    CORVANE_RUN_MARK="$$.$SRANDOM"
    export CORVANE_RUN_MARK
  fi
}

# Fills the array `leftovers` with the marked processes other than this shell and its
# ancestors. Builtins only, so that the scan itself starts nothing that carries the mark.
corvane_find_leftovers() {
  leftovers=()
  local -A mine=()
  local pid=$BASHPID stat rest
  while [[ -n $pid && $pid != 0 ]]; do
    mine[$pid]=1
    read -r stat <"/proc/$pid/stat" 2>/dev/null || break
    rest=${stat##*) }
    read -r _ pid _ <<<"$rest"
  done
  local entry dir var
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [[ -n ${mine[$pid]:-} ]] && continue
    [[ -r $dir/environ ]] || continue
    while IFS= read -r -d '' var; do
      if [[ $var == "CORVANE_RUN_MARK=$CORVANE_RUN_MARK" ]]; then
        leftovers+=("$pid")
        break
      fi
    done 2>/dev/null <"$dir/environ"
  done
}

# Waits a few seconds for marked processes to end (a server told to stop may take a moment),
# then names and kills those left. Returns 1 when any was left.
corvane_check_leftovers() {
  local what=$1 tries
  for ((tries = 0; tries < 50; tries++)); do
    corvane_find_leftovers
    [[ ${#leftovers[@]} -eq 0 ]] && return 0
    sleep 0.2
  done
  echo "error: $what left ${#leftovers[@]} process(es) running; they are killed now:" >&2
  ps -o pid=,ppid=,etime=,args= -p "$(IFS=,; echo "${leftovers[*]}")" >&2 || true
  kill -KILL "${leftovers[@]}" 2>/dev/null || true
  return 1
}

# For an EXIT trap: the script's own status, or 1 when it left processes behind.
corvane_exit_checking_leftovers() {
  local status=$?
  corvane_check_leftovers "$1" || status=1
  exit "$status"
}
