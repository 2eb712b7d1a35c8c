#!/usr/bin/env bash
# scripts/deps.sh against a stand-in apt-get: it waits while another package manager run holds
# the lock, gives up after its timeout naming who holds it, and passes other failures on.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # check WHAT 'SHELL CONDITION'
  if eval "$2"; then echo "ok $1"; else echo "FAIL $1: $2"; failed=1; fi
}

# Locked for the first $LOCKED calls (-1: for ever), then does what $THEN says.
cat >"$work/apt-get" <<'SH'
#!/usr/bin/env bash
n=$(($(cat "$CALLS" 2>/dev/null || echo 0) + 1))
echo "$n $*" >>"$CALLS.log"
echo "$n" >"$CALLS"
if [ "$LOCKED" -lt 0 ] || [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
[ "$THEN" = ok ] && exit 0
echo "E: Unable to locate package $*" >&2
exit 100
SH
chmod +x "$work/apt-get"

# run TIMEOUT LOCKED THEN FUNCTION ARGS...: its status in $rc, its stderr in $work/err
run() {
  export TIMEOUT=$1 LOCKED=$2 THEN=$3 CALLS=$work/calls
  shift 3
  rm -f "$CALLS" "$CALLS.log"
  rc=0
  (
    QM_APT_GET=$work/apt-get QM_APT_LOCK_TIMEOUT=$TIMEOUT QM_APT_LOCK_POLL=0.2
    source "$here/../scripts/deps.sh"
    qm_sudo=()
    "$@"
  ) 2>"$work/err" >/dev/null || rc=$?
}
calls() { cat "$work/calls" 2>/dev/null || echo 0; }

run 30 2 ok qm_apt_get install -y x
check "a lock let go in time: installed on the third try" '[ $rc -eq 0 ] && [ "$(calls)" = 3 ]'
check "it says once that it waits" \
  '[ "$(grep -c "^Waiting for another package manager run" "$work/err")" = 1 ]'

start=$SECONDS
run 1 -1 ok qm_apt_get install -y x
check "a lock held for ever: gives up (75) after the timeout" \
  '[ $rc -eq 75 ] && [ $((SECONDS - start)) -le 4 ]'
check "and names who holds it" \
  'grep -q "run (process 4242 (apt-get)) still holds the package lock" "$work/err"'

run 30 0 missing qm_apt_get install -y x
check "another failure: passed on at once" '[ $rc -eq 100 ] && [ "$(calls)" = 1 ]'
check "with apt's own words" 'grep -q "Unable to locate package" "$work/err"'

run 1 -1 ok qm_ensure_packages qm-no-such-package
check "the set-up stops on a held lock, without an update that would wait again" \
  '[ $rc -eq 1 ] && ! grep -q " update" "$work/calls.log"'

exit $failed
