#!/bin/sh
# The sign-in server's check of a text question's answer ($1: a file with the client's response, base64):
# the code approves the pending session, anything else refuses it.
control=$(cat "$SIGNIN_FOLDER/crtext-control" 2>/dev/null) || exit 1
answer=$(base64 -d "$1" 2>/dev/null)
if [ "$answer" = "$SIGNIN_CODE" ]; then
  printf '1' >"$control"
else
  printf '0' >"$control"
fi
