# The demo practice: patients, and files held in the practice database.
echo "== the demo practice"
mox patients | sed -n 1,6p
echo "Behandlungsvertrag Muster" > "$ROOT/vertrag.txt"
mox files put "$ROOT/vertrag.txt" 'C:\Mox\Data\Vorlagen\Vertrag.txt'
mox files list 'C:\Mox\Data\Vorlagen'
mox files get 'C:\mox\data\vorlagen\VERTRAG.TXT' "$ROOT/zurueck.txt"
cat "$ROOT/zurueck.txt"
