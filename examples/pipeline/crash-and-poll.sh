#!/bin/sh
# A mailer's event on a Debian node: crash the netmail for one node and its points, let
# CrashMail pack it into the outbound as crash mail, let binkd call, and toss what came in.
#
#   NOVRA      sets Crash on every unsent message to ADDRESS (the netmail folder is the one that
#              NOVRA.CFG in FTN_DIR names)
#   CrashMail  SCAN packs the netmail folder into the outbound by flavour: crash mail as .cut
#   NOVRA      on the mail already packed in the outbound that binkd.cfg names: everything for
#              HOLD_PACKED (nodes that poll) is held, so it waits until they call; everything
#              for CRASH_PACKED is crashed, so binkd calls that node now (either may be empty)
#   binkd      -p calls every node it has crash or normal mail for and ends when the queue is
#              empty (hold mail is no reason to call: it waits until that node calls); it works
#              beside a binkd already running as the daemon
#   CrashMail  TOSS brings the packets the call received into the netmail folder
#
# Make these folders once, owned by the user the event runs as (the outbound and the inbound
# are those that Debian's /etc/binkd/binkd.cfg names; crashmail.prefs must name the same):
#
#   mkdir -p /var/spool/ftn/netmail /var/spool/ftn/outb /var/spool/ftn/inb /var/log/ftn
#
#   /var/spool/ftn           the working folder: NOVRA.CFG, crashmail.prefs
#   /var/spool/ftn/netmail   the netmail folder: NOVRA.CFG's first line, NETMAIL in crashmail.prefs
#   /var/spool/ftn/outb      the outbound: "domain" in binkd.cfg, OUTBOUND in crashmail.prefs
#   /var/spool/ftn/inb       the inbound: "inbound" in binkd.cfg, INBOUND in crashmail.prefs
#   /var/log/ftn             NOVRA's log
#
# and NOVRA.CFG:  printf 'netmail\r\n' > /var/spool/ftn/NOVRA.CFG
#
# Every setting can be given in the environment instead (tests/e2e/pipeline_e2e.py runs this
# file so on two nodes on loopback). The script exits 0 when all went well, else with the status
# of the step that failed; nothing is packed or sent after NOVRA failed.
set -u

ADDRESS=${ADDRESS:-250/10.ALL}                  # the node and its points, as NOVRA writes them
HOLD_PACKED=${HOLD_PACKED-250/20.ALL}           # nodes that poll: their packed mail waits
CRASH_PACKED=${CRASH_PACKED-}                   # a node to call now with its packed mail
FTN_DIR=${FTN_DIR:-/var/spool/ftn}
LOCK_FILE=${LOCK_FILE:-/var/lock/ftn.lock}      # shared by every program that writes the netmail
LOCK_WAIT=${LOCK_WAIT:-60}                      # seconds
LOG_FILE=${LOG_FILE:-/var/log/ftn/novra.log}
CRASHMAIL_PREFS=${CRASHMAIL_PREFS:-$FTN_DIR/crashmail.prefs}
BINKD_CFG=${BINKD_CFG:-/etc/binkd/binkd.cfg}
NOVRA=${NOVRA:-novra}
CRASHMAIL=${CRASHMAIL:-crashmail}
BINKD=${BINKD:-binkd}

# NOVRA.CFG is read from the current folder, and a relative folder in it is taken from there.
cd "$FTN_DIR" || exit

# With --exit-status the status tells how the run ended, never a count of messages:
#   0 done, 1 done but messages were passed over (the log names them);
#   anything else is a failure and nothing more is done: 64 the command line, 70 a fault of
#   NOVRA, 73 the lock file cannot be made, 75 the lock was not had within LOCK_WAIT seconds,
#   74 an error report of the scan (a failing disk), 78 NOVRA.CFG or the netmail folder.
status=0
"$NOVRA" --exit-status --plain --no-pause --lock "$LOCK_FILE" --lock-wait "$LOCK_WAIT" \
  "$ADDRESS" /C >>"$LOG_FILE" || status=$?
case $status in
  0) ;;
  1) echo "novra passed messages over (see $LOG_FILE); the others are crashed" >&2 ;;
  *) echo "novra failed with status $status (see $LOG_FILE): nothing packed, no call" >&2
     exit "$status" ;;
esac

# CrashMail reads crashmail.prefs from the current folder unless SETTINGS names one; it takes
# no flock lock of its own, so it runs under NOVRA's.
flock -w "$LOCK_WAIT" "$LOCK_FILE" "$CRASHMAIL" SETTINGS "$CRASHMAIL_PREFS" SCAN || exit

# The outbound and its zone are those of binkd.cfg's first domain line. A node that binkd is
# in a session with (its .bsy or .csy) is left alone and the run says so: status 1, and binkd
# sends that node's mail as it was.
packed() {
  status=0
  "$NOVRA" --exit-status --plain --no-pause --lock "$LOCK_FILE" --lock-wait "$LOCK_WAIT" \
    --binkd-config "$BINKD_CFG" "$1" "$2" >>"$LOG_FILE" || status=$?
  case $status in
    0) ;;
    1) echo "novra left packed mail for $1 as it was (busy or malformed, see $LOG_FILE)" >&2 ;;
    *) echo "novra failed with status $status on the outbound (see $LOG_FILE): no call" >&2
       exit "$status" ;;
  esac
}
[ -z "$HOLD_PACKED" ] || packed "$HOLD_PACKED" /H
[ -z "$CRASH_PACKED" ] || packed "$CRASH_PACKED" /C
"$BINKD" -p "$BINKD_CFG" || exit
flock -w "$LOCK_WAIT" "$LOCK_FILE" "$CRASHMAIL" SETTINGS "$CRASHMAIL_PREFS" TOSS || exit
