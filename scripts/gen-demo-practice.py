#!/usr/bin/env python3
"""Writes data/demo-practice.json, the demo practice loaded by `moxfremd init --demo`.

Run from the repository root after changing the data below; the JSON is committed.
"""
import json
import random

random.seed(20240611)


def iban_de(blz, konto):
    bban = blz + konto.zfill(10)
    num = int(bban + "131400")  # "DE" = 13 14, check digits 00
    return "DE%02d%s" % (98 - num % 97, bban)


def adr(nr, name, vorname="", **kw):
    a = {"AdrNr": nr, "Name": name, "Vorname": vorname}
    a.update(kw)
    return a


records = {k: [] for k in [
    "CZMoxSystem", "CZPraxis", "CZMandant", "CZAdr", "CZBank", "CZPersonal", "CZLeb", "CZKTraeger",
    "CZMoxKas", "CZPat", "CZPatInfo", "CZVDesc", "CZPlan", "CZLBlock", "CZEBZ", "CZBeh", "CZABefund",
    "CZGO", "CZFreiText", "CZArchiv", "CZQuaMaDoku", "CZParPool", "CZProgPool"]}
R = records

R["CZMoxSystem"].append({"SystemId": "1", "KundenNr": "D-47110", "PraxisId": "1", "MdId": "1",
                         "QuilonGlobal": "0", "Demoversion": "1", "Schulversion": "0"})

# Practice and its two mandants (billing entities) with addresses and banks.
R["CZAdr"].append(adr("PRAX1", "Zahnarztpraxis am Lindenplatz", Strasse="Lindenplatz 4", PLZ="80331", Ort="München",
                      Land="D", TelGeschaeft="089 1234560", Fax="089 1234569", EMail="praxis@lindenplatz-demo.de"))
R["CZPraxis"].append({"PraxisId": "1", "AdrNr": "PRAX1", "Bezeichnung": "Zahnarztpraxis am Lindenplatz",
                      "KZV": "11", "KZVAbrNr": "112345", "BSNR": "711234500", "ExternPraxisId": "1",
                      "GematikMandantId": "Mandant-Lindenplatz", "RAVIKV3LocationId": "LOC-0001",
                      "KimAdresse": "praxis.lindenplatz@demo.kim.telematik"})
mandanten = [
    ("1", "MD1", "Dr. Keller & Partner", "Lindenplatz 4", "80331", "München", "B1", "112345", "Gemeinschaftspraxis", "KP",
     ("70150000", "1002003004", "SSKMDEMMXXX", "Stadtsparkasse München")),
    ("2", "MD2", "Kieferorthopädie Dr. Šimon", "Lindenplatz 4a", "80331", "München", "B2", "112346", "Kieferorthopädie", "KFO",
     ("70020270", "6543210987", "HYVEDEMMXXX", "UniCredit Bank - HypoVereinsbank")),
]
for md, adrnr, name, str_, plz, ort, bank, abr, fach, kz, (blz, kto, bic, inst) in mandanten:
    R["CZAdr"].append(adr(adrnr, name, Strasse=str_, PLZ=plz, Ort=ort, Land="D", TelGeschaeft="089 123456" + md))
    R["CZMandant"].append({"MdId": md, "PraxisId": "1", "AdrNr": adrnr, "BankNr": bank, "AbrNr": abr, "KZVNr": "11",
                           "Aktiv": "1", "Fachgebiet": fach, "Kuerzel": kz})
    R["CZBank"].append({"BankNr": bank, "AdrNr": adrnr, "BLZ": blz, "KontoNr": kto, "IBAN": iban_de(blz, kto), "BIC": bic,
                        "Institut": inst, "Inhaber": name})

# The address record's sex field holds m, f, d (its readers compare it so); the letters below are
# the health card's (M, W, D, X), which its master data keep.
SEX_FIELD = {"M": "m", "W": "f", "D": "d", "X": "x"}

# Dentists (staff with practitioner records) and other staff.
zahnaerzte = [
    ("Z01", "1", "Keller", "Martina", "Dr. med. dent.", "W", "Frau", "19720314", "Allgemeine Zahnheilkunde", "1", "112340001", "123456701"),
    ("Z02", "2", "Brandstätter", "Jörg", "Dr.", "M", "Herr", "19680921", "Oralchirurgie", "1", "112340002", "234567802"),
    ("Z03", "3", "Šimon", "Elif", "Dr. med. dent.", "W", "Frau", "19810607", "Kieferorthopädie", "2", "112340003", "345678903"),
]
for pers, leb, name, vor, titel, g, anrede, geb, fach, md, zanr, lanr in zahnaerzte:
    R["CZAdr"].append(adr("PERS-" + pers, name, vor, Titel=titel, Anrede=anrede, Geschlecht=SEX_FIELD[g], GebDatum=geb,
                          Strasse="Lindenplatz 4", PLZ="80331", Ort="München", Land="D", Beruf="Zahnarzt" if g == "M" else "Zahnärztin",
                          EMail=vor.lower().replace("ö", "oe") + "@lindenplatz-demo.de"))
    R["CZPersonal"].append({"PersNr": pers, "AdrNr": "PERS-" + pers, "Mnemo": name[:3].upper(), "Fachgebiet": fach, "Aktiv": "1",
                            "MdId": md, "Funktion": "Zahnarzt", "Benutzer": vor.lower()[:5]})
    R["CZLeb"].append({"LebId": leb, "GueltigAb": "20150101", "PersNr": pers, "MdIdK": md, "MdIdP": md, "ZANr": zanr,
                       "LANR": lanr, "Aktiv": "1", "Fachgebiet": fach})
for pers, name, vor, g, funk in [("P01", "Lehmann", "Sabine", "W", "ZFA"), ("P02", "Nowak", "Tobias", "M", "Verwaltung"),
                                 ("P03", "Groß", "Anja", "W", "ZMP")]:
    R["CZAdr"].append(adr("PERS-" + pers, name, vor, Geschlecht=SEX_FIELD[g], Anrede="Frau" if g == "W" else "Herr",
                          Strasse="Hauptstraße 12", PLZ="81369", Ort="München", Land="D", Beruf=funk))
    R["CZPersonal"].append({"PersNr": pers, "AdrNr": "PERS-" + pers, "Mnemo": name[:3].upper(), "Aktiv": "1", "MdId": "1",
                            "Funktion": funk, "Benutzer": vor.lower()[:5]})

# Insurers (cost bearers) and the practice's own insurer list.
kassen = [
    ("108310400", "0001", "AOK Bayern - Die Gesundheitskasse", "AOK Bayern", "Carl-Wery-Str. 28", "81739", "München", "AOK"),
    ("101575519", "0002", "Techniker Krankenkasse", "TK", "Bramfelder Str. 140", "22305", "Hamburg", "EK"),
    ("104940005", "0003", "BARMER", "BARMER", "Postfach 110704", "10837", "Berlin", "EK"),
    ("105830016", "0004", "DAK-Gesundheit", "DAK", "Nagelsweg 27-31", "20097", "Hamburg", "EK"),
    ("107202793", "0005", "IKK classic", "IKK classic", "Tannenstraße 4b", "01099", "Dresden", "IKK"),
    ("108833355", "0006", "BKK Mobil Oil", "BKK Mobil Oil", "Burggrafenstr. 1", "31785", "Hameln", "BKK"),
]
for ik, kasnr, name, kurz, str_, plz, ort, kat in kassen:
    R["CZKTraeger"].append({"IkNummer": ik, "KasNr": kasnr, "Name": name, "KurzName": kurz, "Strasse": str_, "PLZ": plz, "Ort": ort,
                            "KimAdresse": "ebz@" + kurz.lower().replace(" ", "") + ".kim.telematik", "EBZTeilnahme": "1",
                            "Kategorie": kat})
    R["CZMoxKas"].append({"KasNr": kasnr, "IkNummer": ik, "Name": name, "KasArt": kat, "Ort": ort, "GueltigAb": "20200101"})
privat = [("P001", "Debeka Krankenversicherungsverein a. G.", "168140346"), ("P002", "Allianz Private Krankenversicherungs-AG", "168141347"),
          ("P003", "Signal Iduna Krankenversicherung a. G.", "168141506")]
for kasnr, name, ik in privat:
    R["CZMoxKas"].append({"KasNr": kasnr, "IkNummer": ik, "Name": name, "KasArt": "PKV", "Ort": "", "GueltigAb": "20200101"})

# Employers.
arbeitgeber = [
    ("AG001", "Stadtwerke München GmbH", "Emmy-Noether-Str. 2", "80992"),
    ("AG002", "Bäckerei Huber KG", "Sendlinger Str. 31", "80331"),
    ("AG003", "Müller & Söhne Maschinenbau", "Landsberger Str. 402", "81241"),
    ("AG004", "Klinikum Schwabing", "Kölner Platz 1", "80804"),
]
for nr, name, str_, plz in arbeitgeber:
    R["CZAdr"].append(adr(nr, name, Strasse=str_, PLZ=plz, Ort="München", Land="D", TelGeschaeft="089 9" + plz))

# Patients: (name, first name, title, prefix, suffix, sex, birth, street, plz, town, box, insurance, employer)
#   insurance: index into kassen (statutory, from the health card) or "P<n>" (private)
patienten = [
    ("Müller", "Hans", "", "", "", "M", "19580412", "Leopoldstraße 112", "80802", "München", "", 0, "AG003"),
    ("Schäfer", "Ursula", "Dr.", "", "", "W", "19630101", "Türkenstraße 7", "80333", "München", "", "P0", "AG004"),
    ("von Berg", "Anna", "", "von", "", "W", "19850723", "Amalienstraße 41", "80799", "München", "", 1, ""),
    ("Öztürk", "Mehmet", "", "", "", "M", "19790930", "Schleißheimer Str. 201", "80809", "München", "", 0, "AG001"),
    ("Weiß", "Jürgen", "Prof. Dr.", "", "", "M", "19520218", "Maximilianstraße 15", "80539", "München", "", "P1", ""),
    ("van der Meer", "Sanne", "", "van der", "", "W", "19900505", "Giselastraße 3", "80802", "München", "", 2, "AG002"),
    ("Krüger", "Lena", "", "", "", "W", "20120814", "Fraunhoferstraße 20", "80469", "München", "", 1, ""),
    ("Hoffmann", "Kai", "", "", "", "D", "19990303", "Zenettistraße 9", "80337", "München", "", 3, ""),
    ("Nguyen", "Minh", "", "", "", "X", "20010611", "Rosenheimer Str. 145", "81671", "München", "", 4, ""),
    ("Bauer", "Georg", "", "", "sen.", "M", "19410707", "", "82061", "Neuried", "", 0, ""),
    ("Zimmermann", "Christine", "Dipl.-Ing.", "", "", "W", "19750112", "", "85521", "Ottobrunn", "10 12 34", 5, "AG001"),
    ("Fischer", "Paul", "", "", "", "M", "20150920", "Belgradstraße 60", "80804", "München", "", 1, ""),
    ("Wagner", "Sophie", "", "", "", "W", "19930227", "Nymphenburger Str. 88", "80636", "München", "", 2, "AG004"),
    ("Becker", "Thomas", "Dr. med.", "", "", "M", "19670419", "Prinzregentenstraße 70", "81675", "München", "", "P2", "AG004"),
    ("Schulz", "Marie", "", "", "", "W", "19881130", "Hohenzollernstraße 99", "80796", "München", "", 0, ""),
    ("Koch", "Felix", "", "", "", "M", "20081004", "Implerstraße 25", "81371", "München", "", 3, ""),
    ("Richter", "Hannelore", "", "", "", "W", "19390815", "Wörthstraße 11", "81667", "München", "", 4, ""),
    ("Klein", "Noah", "", "", "", "M", "20170302", "Ungererstraße 56", "80805", "München", "", 0, ""),
    ("Wolf", "Emilia", "", "", "", "W", "20050628", "Bergmannstraße 31", "80339", "München", "", 5, ""),
    ("Neumann", "Dieter", "", "", "jun.", "M", "19710910", "Plinganserstraße 142", "81369", "München", "", 1, "AG003"),
    ("Schwarz", "Petra", "", "", "", "W", "19660204", "Kapuzinerstraße 38", "80469", "München", "", 2, "AG002"),
    ("Zoller", "Ludwig", "", "", "", "M", "19480523", "Dorfstraße 2", "82041", "Oberhaching", "", "P0", ""),
    ("de la Cruz", "Isabel", "", "de la", "", "W", "19860817", "Baaderstraße 64", "80469", "München", "", 3, ""),
    ("Schmitt", "Björn", "", "", "", "M", "19921212", "Elisabethstraße 5", "80796", "München", "", 4, "AG001"),
    ("Hartmann", "Gisela", "Dr.", "", "", "W", "19570331", "", "80001", "München", "22 01 15", "P1", ""),
    ("Lange", "Timo", "", "", "", "M", "20030109", "Tegernseer Landstr. 161", "81539", "München", "", 5, ""),
    ("Krause", "Ömer", "", "", "", "M", "19820715", "Dachauer Str. 233", "80637", "München", "", 0, "AG003"),
    ("Schmid", "Jana", "", "", "", "W", "19970424", "Cosimastraße 2", "81927", "München", "", 1, ""),
    ("Fuchs", "Xaver", "", "", "", "M", "19600101", "Hauptstraße 1", "83624", "Otterfing", "", 2, ""),
    ("Graf", "Theresa", "", "", "", "W", "19950808", "Sonnenstraße 19", "80331", "München", "", 3, "AG004"),
    ("Strauß", "Franziska", "", "", "", "W", "19740626", "Gabelsbergerstraße 60", "80333", "München", "", 4, ""),
    ("Ludwig", "Maximilian", "", "", "", "M", "20100216", "Schellingstraße 33", "80799", "München", "", 0, ""),
]
vstatus = ["1", "3", "5"]
for i, (name, vor, titel, vorsatz, zusatz, g, geb, str_, plz, ort, postfach, kasse, ag) in enumerate(patienten):
    patnr = str(1001 + i)
    adrnr = "P" + patnr
    surname = name[len(vorsatz) + 1:] if vorsatz else name
    anrede = {"M": "Herr", "W": "Frau"}.get(g, "")
    R["CZAdr"].append(adr(adrnr, surname, vor, Titel=titel, NamensVorsatz=vorsatz, NamensZusatz=zusatz, Anrede=anrede,
                          Geschlecht=SEX_FIELD[g], GebDatum=geb, Strasse=str_, PLZ=plz, Ort=ort, Land="D", Postfach=postfach,
                          TelPrivat="089 %07d" % (3000000 + i * 7919), TelMobil="0171 %07d" % (5000000 + i * 104729) if i % 3 else "",
                          EMail=("%s.%s@example.org" % (vor, surname)).lower().replace("ü", "ue").replace("ö", "oe").replace("ä", "ae")
                          .replace("ß", "ss").replace(" ", "") if i % 2 else ""))
    leb = "3" if geb >= "20050101" else ("1" if i % 2 else "2")
    md = "2" if leb == "3" else "1"
    R["CZPat"].append({"PatNr": patnr, "PId": "PID%06d" % (i + 1), "LfdNr": str(i + 1), "AdrNr": adrnr, "ArbgAdrNr": ag,
                       "LebId": leb, "MdId": md, "ArchivPatNr": "5" + patnr, "Aufnahme": "2018%02d%02d" % (i % 12 + 1, i % 28 + 1),
                       "Tavro": "1" if i % 4 == 0 else "0"})
    if isinstance(kasse, int):
        ik, kasnr, kname = kassen[kasse][0], kassen[kasse][1], kassen[kasse][2]
        versnr = "%s%09d" % ("ABCDEFGHKLMNPRSTUVWXZ"[i % 21], 100000000 + i * 7654321 % 900000000)
        egk = {"Versicherten_ID": versnr, "Geburtsdatum": geb, "Vorname": vor, "Nachname": surname, "Geschlecht": g,
               "Vorsatzwort": vorsatz, "Namenszusatz": zusatz, "Titel": titel}
        if postfach:
            egk.update({"Postfach": postfach, "PostfachPLZ": plz, "PostfachOrt": ort, "PostfachLaendercode": "D"})
        else:
            street, _, nr = str_.rpartition(" ")
            egk.update({"Strasse": street, "Hausnummer": nr, "Postleitzahl": plz, "Ort": ort, "Wohnsitzlaendercode": "D"})
        egk.update({"Kostentraegerkennung": ik, "Kostentraegername": kname, "Versichertenart": vstatus[i % 3],
                    "BesonderePersonengruppe": "00", "DMP_Kennzeichnung": "00", "Beginn": "20200101"})
        text = "".join("%s=%s\n" % (k, v) for k, v in egk.items() if v)
        R["CZVDesc"].append({"PatNr": patnr, "LfdNr": "1", "GueltigAb": "20240101", "GueltigBis": "", "KasNr": kasnr, "KasName": kname,
                             "IkNummer": ik, "VersNr": versnr, "VStatus": vstatus[i % 3], "VersArt": vstatus[i % 3], "PersGruppe": "00",
                             "KartenArt": "EGK", "EinleseDatum": "202404%02d" % (i % 28 + 1), "EGKDaten": text, "Privat": "0"})
    else:
        kasnr, kname, ik = privat[int(kasse[1:])]
        R["CZVDesc"].append({"PatNr": patnr, "LfdNr": "1", "GueltigAb": "20230101", "GueltigBis": "", "KasNr": kasnr, "KasName": kname,
                             "IkNummer": ik, "Privat": "1", "PKVKASNAME": kname, "PKVKASNR": kasnr})

# Plans of several kinds: 1 KCH, 2 ZE, 4 PAR, 5 IMP, 6 KB, 8 KFO.
plans = [("1001", "2", "1", "Brücke 14-16", "1845.60"), ("1002", "2", "2", "Implantatgetragene Krone 36", "2310.00"),
         ("1004", "4", "1", "Parodontitistherapie", "980.40"), ("1007", "8", "3", "KFO-Behandlung festsitzend", "3620.00"),
         ("1012", "8", "3", "KFO-Frühbehandlung", "1240.00"), ("1010", "6", "2", "Aufbissschiene", "312.80"),
         ("1014", "5", "2", "Implantat regio 46", "2890.00"), ("1015", "1", "1", "Füllungstherapie", "185.30"),
         ("1021", "2", "1", "Totalprothese OK/UK", "1560.00"), ("1026", "4", "1", "Unterstützende Parodontitistherapie", "420.00")]
for n, (patnr, art, leb, bez, betrag) in enumerate(plans):
    R["CZPlan"].append({"PatNr": patnr, "LfdPlan": "1", "PlanArt": art, "LebId": leb, "MdId": "2" if leb == "3" else "1",
                        "Datum": "202405%02d" % (n + 2), "Bezeichnung": bez, "Betrag": betrag})
    if art == "8":
        for q in range(1, 3):
            R["CZLBlock"].append({"PatNr": patnr, "LfdPlan": "1", "LfdLBlock": str(q), "LebId": leb, "Datum": "2024%02d01" % (q * 3 + 3),
                                  "Art": "Q", "Bezeichnung": "Behandlungsquartal %d" % q, "Betrag": "452.50"})

R["CZPatInfo"].append({"PatNr": "1001", "InfoArt": "ALLERGIE", "Text": "Penicillin"})
R["CZPatInfo"].append({"PatNr": "1017", "InfoArt": "RISIKO", "Text": "Marcumar-Patientin"})
R["CZParPool"].append({"Gruppe": "  1", "Kuerzel": "PRAXISNAME", "Wert": "Zahnarztpraxis am Lindenplatz"})
R["CZProgPool"].append({"ProgNr": 1, "Benutzer": "marti", "Stufe": 9})
# Plan applications (program 710) for the first dentist's user.
R["CZProgPool"].append({"ProgNr": 710, "Benutzer": "marti", "Stufe": 1})


def add_booking_service_data(R):
    """What the online booking service needs to show something: the dentists patients may book, a second
    practice (a branch without name or location id, for system-wide platform data), change dates on the
    patients marked for the service, and two marked patients whose birth dates the platform refuses."""
    for p in R["CZPersonal"]:
        if p["Funktion"] == "Zahnarzt":
            p["Tavro"] = "1"
    R["CZPraxis"].append({"PraxisId": "2", "AdrNr": "PRAX1", "Bezeichnung": "", "KZV": "11", "KZVAbrNr": "112345",
                          "BSNR": "711234501", "ExternPraxisId": "2"})
    for n, p in enumerate(R["CZPat"]):
        if p.get("Tavro") == "1":
            p["AendDatum"] = "2024%02d15" % (n % 12 + 1)
    for patnr, name, vor, geb in [("1901", "Altmann", "Wilhelmine", "18691231"), ("1902", "Zukunft", "Nova", "21000101")]:
        R["CZAdr"].append(adr("P" + patnr, name, vor, Anrede="Frau", Geschlecht="f", GebDatum=geb, Strasse="Lindenplatz 9",
                              PLZ="80331", Ort="München", Land="D"))
        R["CZPat"].append({"PatNr": patnr, "PId": "PID%06d" % int(patnr[1:]), "LfdNr": patnr[1:].lstrip("0"), "AdrNr": "P" + patnr,
                           "LebId": "1", "MdId": "1", "ArchivPatNr": "5" + patnr, "Aufnahme": "20240102", "Tavro": "1",
                           "AendDatum": "20240102"})
        kas = next(k for k in R["CZMoxKas"] if k["KasArt"] == "PKV")
        R["CZVDesc"].append({"PatNr": patnr, "LfdNr": "1", "GueltigAb": "20240101", "GueltigBis": "", "KasNr": kas["KasNr"],
                             "KasName": kas["Name"], "IkNummer": kas["IkNummer"], "Privat": "1",
                             "PKVKASNAME": kas["Name"], "PKVKASNR": kas["KasNr"]})


import demo_practice_year  # noqa: E402  (beside this script: the practice's year of work)

lab_invoices = demo_practice_year.add_year(R, patienten, kassen)

add_booking_service_data(R)

doc = {"format": "moxfremd-practice", "version": 1, "records": records, "labInvoices": lab_invoices}
with open("data/demo-practice.json", "w", encoding="utf-8") as f:
    # One record a line: the file stays small enough to load fast and to read in a diff.
    f.write('{\n  "format": "moxfremd-practice",\n  "version": 1,\n  "records": {\n')
    for n, (name, rows) in enumerate(records.items()):
        f.write('    %s: [' % json.dumps(name))
        f.write(",".join("\n      " + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write("\n    ]" if rows else "]")
        f.write(",\n" if n + 1 < len(records) else "\n")
    f.write('  },\n  "labInvoices": [')
    f.write(",".join("\n    " + json.dumps(i, ensure_ascii=False) for i in lab_invoices))
    f.write("\n  ]\n}\n")
