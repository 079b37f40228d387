#!/bin/sh
# A mailer's event on a Debian node: crash the netmail for one node and its points, wherever it
# waits, let CrashMail pack it into the outbound as crash mail, let binkd call, and toss what
# came in.
#
#   NOVRA      one run for each set of nodes changes their mail wherever it waits: the unsent
#              messages in the netmail folder first, then the mail already packed in the outbound
#              that binkd.cfg names, so that what CrashMail packs next and what is packed agree.
#              ADDRESS is crashed; everything for HOLD_PACKED (nodes that poll) is held, so it
#              waits until they call; everything for CRASH_PACKED is crashed, so binkd calls that
#              node now (either may be empty)
#   CrashMail  SCAN packs the netmail folder into the outbound by flavour: crash mail as .cut,
#              hold mail as .hut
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
#   /var/spool/ftn           the working folder: crashmail.prefs
#   /var/spool/ftn/netmail   the netmail folder: NETMAIL below and in crashmail.prefs
#   /var/spool/ftn/outb      the outbound: "domain" in binkd.cfg, OUTBOUND in crashmail.prefs
#   /var/spool/ftn/inb       the inbound: "inbound" in binkd.cfg, INBOUND in crashmail.prefs
#   /var/log/ftn             NOVRA's log
#
# Every setting can be given in the environment instead (tests/e2e/pipeline_e2e.py runs this
# file so on two nodes on loopback). The script exits 0 when all went well, else with the status
# of the step that failed; nothing is packed or sent after NOVRA failed.
set -u

ADDRESS=${ADDRESS:-250/10.ALL}                  # the node and its points, as NOVRA writes them
HOLD_PACKED=${HOLD_PACKED-250/20.ALL}           # nodes that poll: their mail waits
CRASH_PACKED=${CRASH_PACKED-}                   # a node to call now with all its mail
FTN_DIR=${FTN_DIR:-/var/spool/ftn}
NETMAIL=${NETMAIL:-netmail}                     # the netmail folder, from FTN_DIR
LOCK_FILE=${LOCK_FILE:-/var/lock/ftn.lock}      # shared by every program that writes the netmail
LOCK_WAIT=${LOCK_WAIT:-60}                      # seconds
LOG_FILE=${LOG_FILE:-/var/log/ftn/novra.log}
CRASHMAIL_PREFS=${CRASHMAIL_PREFS:-$FTN_DIR/crashmail.prefs}
BINKD_CFG=${BINKD_CFG:-/etc/binkd/binkd.cfg}
NOVRA=${NOVRA:-novra}
CRASHMAIL=${CRASHMAIL:-crashmail}
BINKD=${BINKD:-binkd}

# A relative NETMAIL, and CrashMail's folders, are taken from here.
cd "$FTN_DIR" || exit

# The netmail folder and the outbound and zone of binkd.cfg's first domain line, in one run.
# With --exit-status the status tells how the whole run ended, never a count:
#   0 done; 1 done, but messages or nodes were passed over (the log names them): a node that
#   binkd is in a session with (its .bsy or .csy) is left alone, and binkd sends its mail as it
#   was; anything else is a failure and nothing more is done: 64 the command line, 70 a fault
#   of NOVRA, 73 a lock cannot be taken, 75 a lock was not had within LOCK_WAIT seconds (the
#   lock file, or the netmail folder's: then the outbound is left as it was too), 74 an error
#   report (a failing disk), 78 the netmail folder, the outbound or binkd.cfg.
# NOVRA appends its report and skip lines, its summary and its diagnostics to LOG_FILE in
# binkd's log form, each with the date, the time and its process id, between a BEGIN line with
# its arguments and an END line with its status; its diagnostics also go to standard error.
change_mail() {
  status=0
  "$NOVRA" --exit-status --no-pause --log "$LOG_FILE" \
    --lock "$LOCK_FILE" --lock-wait "$LOCK_WAIT" \
    --netmail "$NETMAIL" --binkd-config "$BINKD_CFG" "$1" "$2" >/dev/null || status=$?
  case $status in
    0) ;;
    1) echo "novra passed mail for $1 over (busy or malformed, see $LOG_FILE); the rest is changed" >&2 ;;
    *) echo "novra failed with status $status (see $LOG_FILE): nothing packed, no call" >&2
       exit "$status" ;;
  esac
}
change_mail "$ADDRESS" /C
[ -z "$HOLD_PACKED" ] || change_mail "$HOLD_PACKED" /H
[ -z "$CRASH_PACKED" ] || change_mail "$CRASH_PACKED" /C

# CrashMail reads crashmail.prefs from the current folder unless SETTINGS names one; it takes
# no flock lock of its own, so it runs under NOVRA's.
flock -w "$LOCK_WAIT" "$LOCK_FILE" "$CRASHMAIL" SETTINGS "$CRASHMAIL_PREFS" SCAN || exit
"$BINKD" -p "$BINKD_CFG" || exit
flock -w "$LOCK_WAIT" "$LOCK_FILE" "$CRASHMAIL" SETTINGS "$CRASHMAIL_PREFS" TOSS || exit
