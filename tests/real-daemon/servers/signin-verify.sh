#!/bin/sh
# The sign-in server's password check, by user name ($1: a file with the user name and the password, a line each):
#   static   the password and the code, as a static challenge's answer (SCRV1:<base64>:<base64>)
#   dynamic  the password, answered with a challenge (CRV1) that only the code passes; a challenge is
#            answered once, right or wrong
#   browser  the password, then deferred: the client is sent to a web page, and the tier's "approve
#            <session>" request writes 1 into the control file saved under that session
#   longpage as browser, with a page address of 957 characters (about the most a server can push)
#   crtext   the password, then deferred with a text question (CR_TEXT) over the client's management
#            channel; signin-crresponse.sh checks the answer (the code) and approves the session
#   any      SIGNIN_UTF8_USER with SIGNIN_UTF8_PASSWORD: names and passwords go as UTF-8 bytes
# The server passes the rest (--setenv): SIGNIN_FOLDER, SIGNIN_PASSWORD, SIGNIN_CODE, SIGNIN_URL,
# SIGNIN_UTF8_USER, SIGNIN_UTF8_PASSWORD.
# shellcheck disable=SC2154  # auth_*_file: set by the server for each call
user=$(sed -n 1p "$1")
password=$(sed -n 2p "$1")

base64_of() { printf '%s' "$1" | base64 -w0; }
new_id() { od -An -N8 -tx1 /dev/urandom | tr -d ' \n'; }

case "$user" in
  static)
    [ "$password" = "SCRV1:$(base64_of "$SIGNIN_PASSWORD"):$(base64_of "$SIGNIN_CODE")" ]
    ;;
  dynamic)
    case "$password" in
      CRV1::*)
        rest=${password#CRV1::}
        state=${rest%%::*}
        answer=${rest#*::}
        case "$state" in '' | *[!0-9a-f]*) exit 1 ;; esac
        rm "$SIGNIN_FOLDER/challenges/$state" 2>/dev/null || exit 1
        [ "$answer" = "$SIGNIN_CODE" ]
        ;;
      *)
        [ "$password" = "$SIGNIN_PASSWORD" ] || exit 1
        state=$(new_id)
        : >"$SIGNIN_FOLDER/challenges/$state"
        # No line end: the file's whole text follows AUTH_FAILED, on the client's side.
        printf 'CRV1:R,E:%s:%s:%s' "$state" "$(base64_of "$user")" "Enter the code from your phone" \
          >"$auth_failed_reason_file"
        exit 1
        ;;
    esac
    ;;
  browser | longpage)
    [ "$password" = "$SIGNIN_PASSWORD" ] || exit 1
    session=$(new_id)
    printf '%s\n' "$auth_control_file" >"$SIGNIN_FOLDER/sessions/$session"
    url="$SIGNIN_URL?session=$session"
    if [ "$user" = longpage ]; then
      # A path of its own before the page, so that the whole address is 957 characters long.
      base=${SIGNIN_URL%/approve}
      padding=$(printf '%*s' $((957 - ${#url} - 1)) '' | tr ' ' 'p')
      url="$base/$padding/approve?session=$session"
    fi
    # Time-out, the method the client must have announced (IV_SSO), the text pushed as INFO_PRE.
    printf '60\nopenurl\nOPEN_URL:%s\n' "$url" >"$auth_pending_file"
    exit 2
    ;;
  crtext)
    [ "$password" = "$SIGNIN_PASSWORD" ] || exit 1
    # One text question is pending at a time in this tier: its answer finds the control file here.
    printf '%s\n' "$auth_control_file" >"$SIGNIN_FOLDER/crtext-control"
    printf '60\ncrtext\nCR_TEXT:R,E:Enter the code from your phone\n' >"$auth_pending_file"
    exit 2
    ;;
  *)
    [ -n "$SIGNIN_UTF8_USER" ] && [ "$user" = "$SIGNIN_UTF8_USER" ] && [ "$password" = "$SIGNIN_UTF8_PASSWORD" ]
    ;;
esac
