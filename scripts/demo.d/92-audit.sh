# The journal of patient data handed outside the suite: the hand-offs of the
# steps before (imaging programs, advisor file, KIM, patient call, archive,
# tax-audit export) each left an entry; the chain of entries is whole.
echo "== audit journal of patient data hand-offs"
mox audit list --patient 1001 | cut -f1,2,5-10
mox audit list --target KIM
mox audit export --patient 1001 --format json
[ -n "$("$BIN/moxfremd" --root "$ROOT" audit list)" ] || { echo "demo: the audit journal holds no hand-off" >&2; exit 1; }
"$BIN/moxfremd" --root "$ROOT" audit verify || { echo "demo: audit verify failed" >&2; exit 1; }
echo
