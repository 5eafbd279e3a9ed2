# What support sees first: every integration of the fresh root checked, one
# line each. Nothing may FAIL there; a card key others can read must.
echo "== doctor: the root's integrations checked"
echo "\$ moxfremd doctor"
rc=0; "$BIN/moxfremd" --root "$ROOT" doctor || rc=$?
echo
[ "$rc" -lt 2 ] || { echo "demo: doctor reports a FAIL on the demo root (exit $rc)" >&2; exit 1; }
key="$ROOT/plugins/moxegk-karten/SMCB.key"
chmod 644 "$key"
echo "\$ chmod 644 plugins/moxegk-karten/SMCB.key; moxfremd doctor --json (the key's finding)"
rc=0; "$BIN/moxfremd" --root "$ROOT" doctor --json > "$ROOT/doctor.json" || rc=$?
chmod 600 "$key"
grep -B3 -A1 '"found": "the private key SMCB.key' "$ROOT/doctor.json"
echo
[ "$rc" -eq 2 ] && grep -q '"status": "FAIL"' "$ROOT/doctor.json" ||
  { echo "demo: doctor did not FAIL on a card key others can read (exit $rc)" >&2; exit 1; }
