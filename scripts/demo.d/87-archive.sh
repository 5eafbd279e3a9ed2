# Document archive: a letter filed through the simulated archive program
# ("DORVAK.INTERFACE"), a document the archive filed by itself, taken over
# into the patient's archive entries, then fetched back.
echo "== document archive"
"$BIN/moxfremd" --root "$ROOT" ini set 'C:\Mox\Workstation.ini' Workstation ArchivPollMs 100
printf '%%PDF-1.4 Brief an Patient 1001\n' > "$ROOT/brief.pdf"
printf 'scan of a referral\n' > "$ROOT/ueberweisung.jpg"
mox archive logon
mox archive file 1001 "$ROOT/brief.pdf" --type 13 --folder Briefe --description "Brief an den Patienten"
mox archive folders 1001
echo "\$ moxfremd-archive --add-document 51001 ueberweisung.jpg --category Befund"
"$BIN/../lib/moxfremd/moxfremd-archive" --root "$ROOT" --add-document 51001 "$ROOT/ueberweisung.jpg" --category Befund
mox archive integration "$ROOT/drive_c/Programme/Kelto/Arvelon/Integration/KTTREFFE.XML"
mox archive take 1001 --category Befund
mox archive integration "$ROOT/drive_c/Programme/Kelto/Arvelon/Integration/KTTREFFE.XML"
mox archive load 1001 2 "$ROOT/fetched" --tiff
mox call ZeigeArchiv
