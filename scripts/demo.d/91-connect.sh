# Vendor cloud connector through the simulated platform client's connect
# manager: the demo practice owner registers (the credentials go into a file
# of the user's own, the secrets are not shown), logs in with the password
# from that file, gets the secure-mail service, and the practice registers
# for updates through the registration dialog.
echo "== cloud connector"
CONNECT_DIR="$ROOT/connect-demo"
mkdir -p "$CONNECT_DIR" && chmod 700 "$CONNECT_DIR"
mox platform start
"$BIN/moxfremd" --root "$ROOT" connect register-dentist Eva Lindner praxis@lindenplatz-demo.de --show-secrets \
  > "$CONNECT_DIR/credentials"
chmod 600 "$CONNECT_DIR/credentials"
KELTO_ID=$(sed -n 's/^keltonumber=//p' "$CONNECT_DIR/credentials")
KELTO_USER=$(sed -n 's/^username=//p' "$CONNECT_DIR/credentials")
sed -n 's/^password=//p' "$CONNECT_DIR/credentials" > "$CONNECT_DIR/password"
[ -n "$KELTO_ID" ] && [ -s "$CONNECT_DIR/password" ] || { echo "registration gave no credentials" >&2; exit 1; }
echo "registered $KELTO_ID as $KELTO_USER (password and super PIN in $CONNECT_DIR/credentials)"
mox connect login "$KELTO_ID" "$KELTO_USER" --password-file "$CONNECT_DIR/password"
mox connect user
mox connect secure-mail
ASSIGNED=$("$BIN/moxfremd" --root "$ROOT" connect assigned SecureMailClient)
echo "$ASSIGNED"
[ "$ASSIGNED" = "assigned=true" ] || { echo "secure mail not assigned" >&2; exit 1; }
cat > "$CONNECT_DIR/vantrix.dialog" <<'SCRIPT'
check KTLCHECKDSAGB
set KTLEDIT_SAPID 4711
press OnSaveAndExit
SCRIPT
echo "\$ moxfremd --dialog vantrix.dialog call MoxCallVantrixRegister"
RESULT=$("$BIN/moxfremd" --root "$ROOT" --dialog "$CONNECT_DIR/vantrix.dialog" call MoxCallVantrixRegister | head -1)
echo "$RESULT"
[ "$RESULT" = "1" ] || { echo "update registration failed" >&2; exit 1; }
mox connect vantrix registered
mox platform stop
echo
