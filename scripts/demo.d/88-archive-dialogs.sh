# Document archive dialogs: two documents arrive in the archive, the import
# dialog takes one over; reported again, it is recognised as stored; the
# search dialog fetches it back, byte for byte, and saves its preview.
echo "== archive import and search dialogs"
SIMARCHIVE="$BIN/../lib/moxfremd/moxfremd-archive"
printf 'Laborbefund 1001\nHb 14,2\n' > "$ROOT/labor.txt"
printf 'Arztbrief 1001\n' > "$ROOT/arztbrief.txt"
echo "\$ moxfremd-archive --add-document 51001 labor.txt; --add-document 51001 arztbrief.txt"
doc=$("$SIMARCHIVE" --root "$ROOT" --add-document 51001 "$ROOT/labor.txt")
"$SIMARCHIVE" --root "$ROOT" --add-document 51001 "$ROOT/arztbrief.txt" >/dev/null
printf 'tick KTLLISTBOXX1 0\n' > "$ROOT/import.dialog"
echo "\$ moxfremd --dialog import.dialog archive import 1001 51001"
out=$("$BIN/moxfremd" --root "$ROOT" --dialog "$ROOT/import.dialog" archive import 1001 51001)
echo "$out"
entry=$(printf '%s\n' "$out" | sed -n "s|^stored=$doc entry=\([0-9]*\) .*|\1|p")
[ -n "$entry" ] || { echo "demo: archive import did not store $doc" >&2; exit 1; }
echo "\$ moxfremd-archive --report $doc   (the archive reports it once more, after arztbrief.txt)"
"$SIMARCHIVE" --root "$ROOT" --report "$doc"
printf 'tick KTLLISTBOXX1 1\n' > "$ROOT/again.dialog"
echo "\$ moxfremd --dialog again.dialog archive import 1001 51001"
again=$("$BIN/moxfremd" --root "$ROOT" --dialog "$ROOT/again.dialog" archive import 1001 51001 2>&1)
echo "$again"
case "$again" in
  *"bereits in Mox gespeichert"*"present=$doc entry=$entry "*) ;;
  *) echo "demo: the second import did not recognise $doc as stored" >&2; exit 1 ;;
esac
# The search lists the patient's entries by date, then number: all are of
# today, so the imported entry is row entry-1.
printf 'select KTLLISTBOXX1 %d\nsave STATIC_BILD %s\ntick KTLLISTBOXX1 %d\n' $((entry - 1)) "$ROOT/preview.png" $((entry - 1)) \
  > "$ROOT/pick.dialog"
echo "\$ moxfremd --dialog pick.dialog archive pick 1001 --out fetched"
picked=$("$BIN/moxfremd" --root "$ROOT" --dialog "$ROOT/pick.dialog" archive pick 1001 --out "$ROOT/fetched")
echo "$picked"
file=${picked#fetched=}
cmp "$file" "$ROOT/labor.txt" || { echo "demo: the fetched document differs from the one filed" >&2; exit 1; }
echo "fetched document equals labor.txt; preview: $(file -b "$ROOT/preview.png")"
case "$(file -b "$ROOT/preview.png")" in
  "PNG image data, 160 x 120,"*) ;;
  *) echo "demo: the preview is no 160 x 120 PNG" >&2; exit 1 ;;
esac
echo
