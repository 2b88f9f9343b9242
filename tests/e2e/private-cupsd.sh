# Sourced by the printing tests: a CUPS scheduler of their own, with its own
# configuration, spool and socket in a fresh directory, and one queue
# "QuorvelPDF", the default, whose jobs end as a PDF file.
#
# The cups-pdf backend reads its configuration only from /etc/cups and
# writes into the submitting user's home directory, so it cannot be kept
# private; the queue is a file: device behind the standard PDF filter chain.
#
#   private_cupsd_start       exports CUPS_SERVER, PRIVATE_CUPSD_DIR (its
#                             logs are in log/) and PRIVATE_CUPSD_OUT (the
#                             PDF each job writes); returns 77 when cupsd
#                             cannot start here
#   private_cupsd_wait_jobs N waits until N jobs have completed and none is
#                             pending
#   private_cupsd_stop        stops the scheduler this shell started and
#                             removes its directory

private_cupsd_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

private_cupsd_start() {
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null || { echo "no cupsd" >&2; return 77; }
  local d
  d=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-cupsd.XXXXXX")
  PRIVATE_CUPSD_DIR=$d
  export PRIVATE_CUPSD_DIR
  mkdir -p "$d"/{root,spool,cache,state,log,tmp,out}
  # The filters run as the scheduler's unprivileged user.
  chmod 755 "$d" "$d/root"
  chmod 1777 "$d/tmp" "$d/out"
  cat >"$d/root/cups-files.conf" <<CONF
ServerRoot $d/root
RequestRoot $d/spool
CacheDir $d/cache
StateDir $d/state
TempDir $d/tmp
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
Printcap $d/printcap
FileDevice Yes
CONF
  cat >"$d/root/cupsd.conf" <<CONF
Listen $d/cups.sock
LogLevel info
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  # The time limit stops a scheduler that a crashed test left behind.
  timeout 300 cupsd -f -c "$d/root/cupsd.conf" -s "$d/root/cups-files.conf" \
    >"$d/log/cupsd.out" 2>&1 &
  PRIVATE_CUPSD_PID=$!
  export CUPS_SERVER=$d/cups.sock
  local i
  for i in $(seq 100); do
    [ -S "$d/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$PRIVATE_CUPSD_PID" 2>/dev/null || break
    sleep 0.05
  done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "private cupsd did not start:" >&2
    cat "$d/log/cupsd.out" "$d/log/error_log" 2>/dev/null >&2
    private_cupsd_stop
    return 77
  fi
  PRIVATE_CUPSD_OUT=$d/out/job.pdf
  export PRIVATE_CUPSD_OUT
  lpadmin -p QuorvelPDF -E -v "file://$PRIVATE_CUPSD_OUT" -P "$private_cupsd_here/pdf-file.ppd" 2>/dev/null &&
    lpadmin -d QuorvelPDF || { echo "could not add the queue" >&2; cat "$d/log/error_log" >&2; return 1; }
}

private_cupsd_wait_jobs() {
  local n=$1 i
  for i in $(seq 200); do
    if [ "$(lpstat -W completed -o QuorvelPDF 2>/dev/null | wc -l)" -ge "$n" ] &&
       [ -z "$(lpstat -o QuorvelPDF 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.1
  done
  echo "jobs did not complete:" >&2
  lpstat -W all -o >&2
  grep -E '^[EW]' "$PRIVATE_CUPSD_DIR/log/error_log" >&2
  return 1
}

private_cupsd_stop() {
  if [ -n "${PRIVATE_CUPSD_PID:-}" ]; then
    kill "$PRIVATE_CUPSD_PID" 2>/dev/null
    wait "$PRIVATE_CUPSD_PID" 2>/dev/null
    PRIVATE_CUPSD_PID=
  fi
  if [ -n "${PRIVATE_CUPSD_DIR:-}" ]; then
    rm -rf "$PRIVATE_CUPSD_DIR"
    PRIVATE_CUPSD_DIR=
  fi
}
