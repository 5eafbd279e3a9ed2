# Plan applications through the dialogs, worked by dialog scripts: the choice
# dialog (option 1, the treating dentist's card) locks plan 1004/1, the
# application is written with the chosen signer, the send dialog signs and
# sends it and unlocks the plan, the insurer approves, the answer display
# shows the answer. The user "marti" holds the permission "EBZ Planantrag".
echo "== EBZ dialogs: choose, sign and send, the insurer's answer and its display"
mox ini set 'C:\Mox\Workstation.ini' Workstation Benutzer marti
printf 'check EBZ_K1\n' > "$ROOT/choose.dlg"
mox --dialog "$ROOT/choose.dlg" ebz choose 1004 1 | tee "$ROOT/choose.out"
grep -qx 'option=1' "$ROOT/choose.out" || { echo "demo: the choice dialog did not choose option 1" >&2; exit 1; }
SIGNER="$(sed -n 's/^signer-id=//p' "$ROOT/choose.out")"
mox --now 20240306090000 ebz write 1004 1 --kind PAR --version 160 --signer "$SIGNER" | tee "$ROOT/write.out"
ANTRAG="$(sed -n 's/^antrag=//p' "$ROOT/write.out")"
FILE="$(sed -n 's/^file=//p' "$ROOT/write.out")"
printf 'press BTN_SIGNSEND\n' > "$ROOT/send.dlg"
mox --now 20240306090100 --dialog "$ROOT/send.dlg" ebz send-dialog 1004 1 "$FILE"
mox ebz status 1004 1 "$ANTRAG" | tee "$ROOT/status.out"
grep -q '^-4' "$ROOT/status.out" || { echo "demo: the send dialog did not send $ANTRAG" >&2; exit 1; }
echo "\$ moxfremd-insurer --root \$ROOT --answer approved"
"$BIN/../lib/moxfremd/moxfremd-insurer" --root "$ROOT" --answer approved --now 20240307120000
echo
mox --now 20240307130000 ebz receive
STAMP="$("$BIN/moxfremd" --root "$ROOT" ebz history 1004 1 | awk -F'\t' -v a="$ANTRAG" '$1==a && $9=="3" {s=$5 $10} END {print s}')"
mox ebz answer "C:\\Mox\\Data\\EBZ\\1004\\PA\\EEBZ1_${ANTRAG}_${STAMP}.xml" | tee "$ROOT/answer.out"
grep -qx 'SUCESS=1' "$ROOT/answer.out" || { echo "demo: the answer display shows no approval" >&2; exit 1; }
