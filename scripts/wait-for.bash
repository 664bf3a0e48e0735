# Waiting for a program that a script starts to come up, for the scripts that
# run a command on a display of their own (with-window-manager, with-wayland).
# Sourced: the sourcing script sets `script_name` first.

# Fails, saying $1, with the log ($2) of the program that did not come up.
give_up() {
  echo "$script_name: $1" >&2
  [[ -s $2 ]] && sed 's/^/  /' "$2" >&2
  exit 1
}

# Waits (up to 30 seconds) until `condition` holds while process `pid` lives.
wait_for() {
  local pid=$1
  shift
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
