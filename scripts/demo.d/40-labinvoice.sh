# A dental laboratory's invoice for a demo patient's plan: the order number,
# a check, the filing under the order folder and the plain text.
echo "== lab invoice"
mox call MoxGetAuftragsnummer 1001 1 1
NR="$("$BIN/moxfremd" --root "$ROOT" call MoxGetAuftragsnummer 1001 1 1 | head -n1)"
mkdir -p "$ROOT/labor"
cat > "$ROOT/labor/$NR.XML" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Laborabrechnung xsi:noNamespaceSchemaLocation="Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="4.5">
  <Rechnung Laborname="Dentallabor Nord" Herstellungsort="D-München" Abrechnungsbereich="BY" Laborlieferdatum="2024-05-21" Laborrechnungsnummer="2024-0815" Auftragsnummer="$NR" Gesamtbetrag_netto="17542" Mehrwertsteuer_gesamt="1228" Gesamtbetrag_brutto="18770">
    <MWST-Gruppe Zwischensumme_netto="17542" Mehrwertsteuersatz="70" Mehrwertsteuerbetrag="1228">
      <Position Art="BEL" Nummer="0010" Beschreibung="Modell" Einzelpreis="806" Menge="2000"/>
      <Position Art="BEL" Nummer="1022" Beschreibung="Vollkeramische Krone" Einzelpreis="14280" Menge="1000"/>
      <Position Art="MAT" Beschreibung="Zirkon" Einzelpreis="1650" Menge="1000"/>
    </MWST-Gruppe>
  </Rechnung>
</Laborabrechnung>
XML
echo '<kein XML' > "$ROOT/labor/kaputt.XML"
mox labinvoice check "$ROOT/labor/$NR.XML"
# kaputt.XML is refused on purpose: the import takes the good file and ends with exit code 1.
mox_refused labinvoice import --vat no "$ROOT/labor"
mox files list 'C:\Mox\Data\LabRechKZBV\1001\1\1\I\'
mox labinvoice show "$ROOT/labor/$NR.XML"
