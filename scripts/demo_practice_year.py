"""A year of work of the demo practice (2025), added by gen-demo-practice.py.

Treatment entries of every visit, the fee catalogue they come from, archive
entries, plans with their EBZ history in every state an application can be in,
and lab invoices with positions. Deterministic: its own random generator, so
the records of the practice itself do not move when this changes.

Kept clear of what the tests of the demo root write themselves: plan 1 of every
patient keeps no EBZ history, patients 1001 and 1002 get no archive entries,
and patient 1001 gets no lab invoices.
"""
import datetime
import random

YEAR = "2025"
rnd = random.Random(20250101)

# Fee catalogue: (kind, number, text, points or GOZ points, tooth-related)
BEMA_POINT = 1.2554  # euros per point (2025, dentists' fees)
GOZ_POINT = 0.0562421
FEES = [
    ("BEMA", "01", "Eingehende Untersuchung", 18, False),
    ("BEMA", "Ä1", "Beratung", 9, False),
    ("BEMA", "Ä925a", "Röntgen bis zwei Aufnahmen", 12, True),
    ("BEMA", "Ä935d", "Orthopantomogramm", 36, False),
    ("BEMA", "8", "Sensibilitätsprüfung", 6, True),
    ("BEMA", "107", "Zahnsteinentfernung", 16, False),
    ("BEMA", "40", "Infiltrationsanästhesie", 8, True),
    ("BEMA", "41a", "Leitungsanästhesie", 12, True),
    ("BEMA", "13a", "Füllung einflächig", 32, True),
    ("BEMA", "13b", "Füllung zweiflächig", 39, True),
    ("BEMA", "13c", "Füllung dreiflächig", 49, True),
    ("BEMA", "13d", "Füllung mehr als dreiflächig", 58, True),
    ("BEMA", "25", "Indirekte Überkappung", 6, True),
    ("BEMA", "28", "Vitalexstirpation", 18, True),
    ("BEMA", "32", "Wurzelkanalaufbereitung", 29, True),
    ("BEMA", "35", "Wurzelkanalfüllung", 17, True),
    ("BEMA", "43", "Extraktion einwurzelig", 10, True),
    ("BEMA", "44", "Extraktion mehrwurzelig", 15, True),
    ("BEMA", "105", "Mundbehandlung", 8, False),
    ("BEMA", "IP1", "Mundhygienestatus", 20, False),
    ("BEMA", "IP2", "Mundgesundheitsaufklärung", 17, False),
    ("BEMA", "IP4", "Lokale Fluoridierung", 12, False),
    ("BEMA", "FU1a", "Früherkennungsuntersuchung", 25, False),
    ("BEMA", "19", "Provisorische Krone", 19, True),
    ("BEMA", "20a", "Vollkrone", 148, True),
    ("BEMA", "91b", "Brückenanker", 134, True),
    ("BEMA", "119a", "KFO-Maßnahmen, Einstufung 1", 92, False),
    ("BEMA", "120a", "KFO-Maßnahmen Unterkiefer", 62, False),
    ("BEMA", "4", "Befunderhebung PAR", 44, False),
    ("BEMA", "AIT", "Antiinfektiöse Therapie", 14, True),
    ("GOZ", "0010", "Eingehende Untersuchung", 100, False),
    ("GOZ", "1040", "Professionelle Zahnreinigung", 28, True),
    ("GOZ", "2060", "Präparation und Füllung, einflächig", 738, True),
    ("GOZ", "2100", "Präparation und Füllung, dreiflächig", 1123, True),
    ("GOZ", "2200", "Vollkrone", 1322, True),
    ("GOZ", "9010", "Implantatinsertion", 1545, True),
]
FEE = {(k, n): (t, p, z) for k, n, t, p, z in FEES}

TEETH = [str(q * 10 + n) for q in (1, 2, 3, 4) for n in range(1, 9)]
KIDS_TEETH = [str(q * 10 + n) for q in (5, 6, 7, 8) for n in range(1, 6)]

# Visit patterns: lists of (fee number, count); "T" marks a fee done on a tooth.
CHECKUP = [["01"], ["01", "107"], ["01", "107", "Ä925a"], ["01", "Ä1"], ["01", "Ä935d", "107"]]
FILLING = [["40", "13a"], ["40", "13b"], ["41a", "13c"], ["40", "13c", "25"], ["41a", "13d"]]
ENDO = [["8", "41a", "28", "32"], ["32", "Ä925a"], ["35", "Ä925a"]]
EXTRACTION = [["40", "43"], ["41a", "44", "105"]]
PREVENTION = [["IP1", "IP2", "IP4"], ["FU1a", "IP4"]]
KFO = [["119a"], ["120a"], ["Ä1"]]
PRIVATE = [["0010"], ["1040"], ["2060"], ["2100"]]


def amount(kind, number, count=1):
    text, points, _ = FEE[(kind, number)]
    euro = points * BEMA_POINT if kind == "BEMA" else points * GOZ_POINT * 2.3
    return "%.2f" % (round(euro * count + 1e-9, 2))


# The practice's working days (Monday to Friday from 2 January), YYYYMMDD.
_DAYS = [datetime.date(int(YEAR), 1, 2) + datetime.timedelta(days=k) for k in range(360)]
_WORKING = [d.strftime("%Y%m%d") for d in _DAYS if d.weekday() < 5]
WORKING_DAYS = 250


def day_of_year(n):
    """The n-th working day of the year (from 0), as YYYYMMDD."""
    return _WORKING[n]


def add_fee_catalogue(R):
    for kind, number, text, points, _ in FEES:
        R["CZGO"].append({"GOArt": kind, "Nummer": number, "GueltigAb": YEAR + "0101", "Text": text,
                          "Punkte": points, "Betrag": amount(kind, number), "UStKey": "0"})


def patient_facts(patienten):
    """(patient number, dentist, statutory, child) of each demo patient."""
    out = []
    for i, p in enumerate(patienten):
        geb, kasse = p[6], p[11]
        leb = "3" if geb >= "20050101" else ("1" if i % 2 else "2")
        out.append((str(1001 + i), leb, isinstance(kasse, int), geb >= "20070101"))
    return out


def add_treatments(R, facts, plans_of):
    """Visits over the year: check-ups, fillings, root canals, extractions,
    prevention, orthodontic check-ins; plan work on the plan's dates."""
    users = {"1": "marti", "2": "jörg", "3": "elif"}
    entries = 0
    for patnr, leb, statutory, child in facts:
        visits = []
        for half in (0, 1):  # two check-ups a year
            visits.append((half * 125 + rnd.randrange(0, 100), rnd.choice(PREVENTION if child else CHECKUP), None))
        for _ in range(rnd.randrange(2, 7)):
            pattern = rnd.choice(FILLING + FILLING + ENDO + EXTRACTION)
            visits.append((rnd.randrange(0, WORKING_DAYS), pattern, None))
        if leb == "3":  # orthodontic patients come about monthly
            for m in range(11):
                visits.append((m * 22 + rnd.randrange(0, 10), rnd.choice(KFO), None))
        for lfdplan, planart, day in plans_of.get(patnr, []):
            work = {"2": ["19", "20a", "91b"], "4": ["4", "AIT"], "5": ["Ä935d", "40"], "6": ["Ä925a"],
                    "8": ["119a", "120a"]}.get(planart, ["01"])
            for step in range(3):
                visits.append((min(day + step * 12, WORKING_DAYS - 1), work, lfdplan))
        per_day = {}
        for day, pattern, lfdplan in sorted(visits, key=lambda v: v[0]):
            date = day_of_year(day)
            tooth = rnd.choice(KIDS_TEETH if child and rnd.random() < 0.5 else TEETH)
            for number in pattern:
                kind = "BEMA" if statutory else "GOZ"
                if not statutory:
                    number = {"01": "0010", "107": "1040", "13a": "2060", "13b": "2060", "13c": "2100",
                              "13d": "2100", "20a": "2200"}.get(number, number)
                    if (kind, number) not in FEE:
                        kind = "BEMA"
                text, _, on_tooth = FEE[(kind, number)]
                count = 2 if number == "40" and rnd.random() < 0.2 else 1
                per_day[date] = per_day.get(date, 0) + 1
                R["CZBeh"].append({"PatNr": patnr, "Datum": date, "LfdNr": str(per_day[date]),
                                   "Zahn": tooth if on_tooth else "", "Leistung": number, "Anzahl": count,
                                   "LebId": leb, "Text": text, "Betrag": amount(kind, number, count),
                                   "PlanNr": lfdplan or "", "Benutzer": users[leb]})
                entries += 1
    return entries


ARCHIVE_KINDS = [("24", "Röntgen", "OPG", "opg.jpg"), ("24", "Röntgen", "Bissflügelaufnahme", "bf.jpg"),
                 ("13", "Briefe", "Arztbrief", "brief.pdf"), ("31", "Fotos", "Intraoralfoto", "foto.jpg"),
                 ("13", "Briefe", "Heil- und Kostenplan unterschrieben", "hkp.pdf"), ("7", "Befund", "Laborbefund", "befund.pdf")]


def add_archive(R, facts):
    """Documents filed in the archive, numbered as the archive connector numbers them."""
    file_id = 1
    for patnr, leb, statutory, child in facts:
        if patnr in ("1001", "1002"):
            continue
        for n in range(rnd.randrange(2, 6)):
            typ, folder, text, name = rnd.choice(ARCHIVE_KINDS)
            disk = int(patnr)
            R["CZArchiv"].append({"PatNr": patnr, "LfdNr": "%4d" % (n + 1), "ArchivId": "%5d" % 1,
                                  "Referenz": "1/%d/%d" % (disk, file_id), "Referenz20": "%10d%10d" % (disk, file_id),
                                  "TypNr": typ, "Beschreibung": text, "Datum": day_of_year(rnd.randrange(0, WORKING_DAYS)),
                                  "Text1": "", "Text2": folder, "Dateiname": name})
            file_id += 1


# EBZ plans, one in each state of the application's life:
# (state, plan kind, EBZ status, history: list of (kind, signed, sent, answer, disturbance))
EBZ_STATES = [
    ("written", "2", "", [("1", False, False, "", "")]),
    ("signed", "2", "b", [("1", True, False, "", "")]),
    ("sent", "4", "c", [("1", True, True, "", "")]),
    ("delivered", "2", "d", [("1", True, True, "", "")]),
    ("approved", "2", "l", [("1", True, True, "", ""), ("3", False, False, "1", "")]),
    ("rejected", "6", "l", [("1", True, True, "", ""), ("3", False, False, "2", "")]),
    ("error", "2", "e", [("1", True, True, "", ""), ("4", False, False, "", "")]),
    ("by post", "2", "", [("1", True, False, "", "1")]),
    ("notified", "4", "c", [("1", True, True, "", ""), ("3", False, False, "1", ""), ("2", True, True, "", "")]),
]
DOC_CODE = {"2": "ZE", "4": "PA", "6": "KB", "8": "KF"}
PLAN_TEXT = {"2": "Krone und Brücke", "4": "Parodontitistherapie", "6": "Aufbissschiene", "8": "KFO-Behandlung",
             "5": "Implantat"}


def add_ebz_plans(R, facts, kassen, patienten):
    """Plan 2 of statutory patients: an application in each state."""
    billing = "011112345"  # association 11, billing number 112345 (the first mandant)
    plans_of = {}
    candidates = [f for f in facts[:len(patienten)] if f[2] and f[0] not in ("1001", "1004", "1010") and f[1] != "3"]
    for (state, art, status, history), (patnr, leb, _, _) in zip(EBZ_STATES, candidates):
        i = int(patnr) - 1001
        ik = kassen[patienten[i][11]][0]
        day = rnd.randrange(20, 150)
        date = day_of_year(day)
        number = billing + date[2:6] + DOC_CODE[art] + patnr.rjust(10, "0") + "002" + "01"
        plan = {"PatNr": patnr, "LfdPlan": "2", "PlanArt": art, "LebId": leb, "MdId": "1", "Datum": date,
                "Bezeichnung": PLAN_TEXT[art], "Betrag": "%.2f" % (rnd.randrange(40000, 300000) / 100),
                "EBZStatus": status, "AntragsNummer": number, "AntragsDatum": date, "AntragsStatus": "1"}
        for seq, (kind, signed, sent, answer, disturbance) in enumerate(history, start=1):
            line_date = day_of_year(day + 2 * (seq - 1))
            line_no = number if kind != "2" else number[:28] + "61"
            R["CZEBZ"].append({"PatNr": patnr, "LfdPlan": "2", "LfdNr": "%3d" % seq, "Datum": line_date,
                               "SignaturDatum": line_date if signed else "", "SendeDatum": line_date if sent else "",
                               "DokumentDatum": line_date if kind in ("3", "4") else "", "Art": kind,
                               "Bezug": state if kind == "1" else "", "AntwortKz": answer, "AntragsNummer": line_no,
                               "IkNummer": ik, "Pid": "Z0" + leb if signed and kind in ("1", "2") else "",
                               "ErhaltTime": line_date + "101500" if kind in ("3", "4") else "",
                               "Stoerung": disturbance, "KasBehWechsel": "0"})
            if sent:
                plan["EBZSendedatum"] = line_date
            if kind in ("3", "4"):
                plan["EBZAntwortdatum"] = line_date
        R["CZPlan"].append(plan)
        plans_of.setdefault(patnr, []).append(("2", art, day))
    return plans_of


LABS = [("Dentallabor Nord", "D-München", "BY"), ("Zahntechnik Isartal GmbH", "D-Grünwald", "BY")]
LAB_WORK = {
    "2": [("BEL", "0010", "Modell", 806, 2000), ("BEL", "1022", "Vollkeramische Krone", 14280, 1000),
          ("BEL", "0212", "Zahnkranz sägen", 1120, 1000), ("MAT", "", "Zirkonoxid-Rohling", 1650, 1000),
          ("EDM", "", "Legierung hochgoldhaltig", 5890, 2400)],
    "5": [("BEL", "0010", "Modell", 806, 2000), ("BEL", "1032", "Implantatkrone", 17540, 1000),
          ("MAT", "", "Abutment", 9800, 1000)],
    "6": [("BEL", "0010", "Modell", 806, 2000), ("BEL", "4011", "Aufbissschiene", 9320, 1000)],
    "8": [("BEL", "0010", "Modell", 806, 2000), ("BEL", "7010", "Aktivator", 18990, 1000),
          ("NBL", "", "Dehnschraube", 2450, 1000)],
}


def muldiv(a, b, c):
    """a * b / c rounded half away from zero, as the invoice arithmetic does it."""
    n = a * b
    q, r = divmod(abs(n), c)
    if 2 * r >= c:
        q += 1
    return q if n >= 0 else -q


def escape(text):
    return text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def lab_invoice(lab, invoice_no, delivered, positions, rate):
    name, place, region = lab
    net = 0
    rows = []
    for art, number, text, price, qty in positions:
        net += muldiv(price, qty, 1000)
        rows.append('      <Position Art="%s"%s Beschreibung="%s" Einzelpreis="%d" Menge="%d"/>'
                    % (art, ' Nummer="%s"' % number if number else "", escape(text), price, qty))
    vat = muldiv(net, rate, 1000)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Laborabrechnung xsi:noNamespaceSchemaLocation="Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="4.5">\n'
            '  <Rechnung Laborname="%s" Herstellungsort="%s" Abrechnungsbereich="%s" Laborlieferdatum="%s" '
            'Laborrechnungsnummer="%s" Auftragsnummer="{Auftragsnummer}" Gesamtbetrag_netto="%d" '
            'Mehrwertsteuer_gesamt="%d" Gesamtbetrag_brutto="%d">\n'
            '    <MWST-Gruppe Zwischensumme_netto="%d" Mehrwertsteuersatz="%d" Mehrwertsteuerbetrag="%d">\n'
            '%s\n'
            '    </MWST-Gruppe>\n'
            '  </Rechnung>\n'
            '</Laborabrechnung>\n') % (escape(name), escape(place), region, delivered, invoice_no, net, vat, net + vat,
                                      net, rate, vat, "\n".join(rows))


def add_lab_invoices(R, facts, plans_of):
    """Invoices for the plans with laboratory work: from an outside laboratory
    ("I") and a few from the practice's own ("M"); the order number is filled
    in when the demo practice is loaded, from the practice's own records."""
    invoices = []
    n = 0
    work_plans = [(p, lfd, art, day) for p, plans in sorted(plans_of.items()) for lfd, art, day in plans if art in LAB_WORK]
    for patnr, leb, statutory, child in facts:
        if patnr == "1001" or not statutory or patnr in plans_of:
            continue
        if len(work_plans) >= 24:
            break
        art = rnd.choice(["2", "2", "5", "6"])
        day = rnd.randrange(10, 200)
        lfd = "3"
        R["CZPlan"].append({"PatNr": patnr, "LfdPlan": lfd, "PlanArt": art, "LebId": leb, "MdId": "1",
                            "Datum": day_of_year(day), "Bezeichnung": PLAN_TEXT[art],
                            "Betrag": "%.2f" % (rnd.randrange(30000, 250000) / 100)})
        plans_of.setdefault(patnr, []).append((lfd, art, day))
        work_plans.append((patnr, lfd, art, day))
    for patnr, lfd, art, day in work_plans:
        orders = 2 if art == "2" else 1
        for order in range(1, orders + 1):
            n += 1
            positions = [p for p in LAB_WORK[art] if rnd.random() < 0.85 or p[0] == "BEL"]
            positions = [(a, nr, t, price, qty * (rnd.randrange(1, 3) if a == "BEL" and nr == "0010" else 1))
                         for a, nr, t, price, qty in positions]
            from_lab = n % 5 != 0
            lab = LABS[n % 2] if from_lab else ("Praxislabor am Lindenplatz", "D-München", "BY")
            delivered = day_of_year(min(day + 10 + 8 * order, WORKING_DAYS - 1))
            invoices.append({"PatNr": patnr, "LfdPlan": lfd, "LfdNr": str(order), "VomLabor": from_lab,
                             "XML": lab_invoice(lab, "%s-%04d" % (YEAR, 100 + n),
                                                "%s-%s-%s" % (delivered[:4], delivered[4:6], delivered[6:]),
                                                positions, 70)})
    return invoices


SURNAMES = ["Maier", "Huber", "Wimmer", "Gruber", "Brunner", "Moser", "Eder", "Hofer", "Lechner", "Pichler", "Steiner",
            "Berger", "Kaiser", "Winkler", "Reiter", "Schuster", "Aigner", "Hartl", "Seidl", "Haas", "Lang", "Frank",
            "Roth", "Vogel", "Sommer", "Engel", "Horn", "Brandl", "Sauer", "Kern", "Pohl", "Jäger", "Günther", "Kühn",
            "Lorenz", "Ernst", "Thomas", "Arnold", "Simon", "Yilmaz", "Kaya", "Popescu", "Kowalski", "Rossi", "Ivanova"]
FIRST = {"M": ["Lukas", "Jonas", "Stefan", "Andreas", "Michael", "Florian", "Matthias", "Sebastian", "Alexander",
               "Wolfgang", "Peter", "Emil", "Leon", "Ali", "Karl", "Anton", "Vincent", "Moritz"],
         "W": ["Julia", "Katharina", "Sarah", "Lisa", "Monika", "Sabine", "Claudia", "Laura", "Hanna", "Mia",
               "Elisabeth", "Renate", "Aylin", "Zofia", "Greta", "Clara", "Helga", "Ines"]}
STREETS = ["Lindwurmstraße", "Sendlinger Straße", "Lerchenfeldstraße", "Agnesstraße", "Kurfürstenstraße",
           "Landwehrstraße", "Thalkirchner Straße", "Ohlmüllerstraße", "Wörthstraße", "Balanstraße", "Zweibrückenstraße"]
PLZ = ["80331", "80336", "80337", "80469", "80538", "80796", "80799", "81541", "81667", "81669", "81369", "81379"]


def add_patients(R, count, first_number):
    """Further patients of the practice, enough for a year of work; the first
    ones of the demo stay the ones the tests and the tour show."""
    extra = []
    statutory_ik = [k for k in R["CZMoxKas"] if k["KasArt"] != "PKV"]
    private = [k for k in R["CZMoxKas"] if k["KasArt"] == "PKV"]
    for n in range(count):
        patnr = str(first_number + n)
        sex = "W" if rnd.random() < 0.52 else "M"
        name, first = rnd.choice(SURNAMES), rnd.choice(FIRST[sex])
        birth = "%04d%02d%02d" % (rnd.randrange(1935, 2021), rnd.randrange(1, 13), rnd.randrange(1, 29))
        leb = "3" if birth >= "20080101" and rnd.random() < 0.6 else rnd.choice(["1", "2"])
        adrnr = "P" + patnr
        adr = {"AdrNr": adrnr, "Name": name, "Vorname": first, "Anrede": "Frau" if sex == "W" else "Herr",
               "Geschlecht": "f" if sex == "W" else "m", "GebDatum": birth,
               "Strasse": "%s %d" % (rnd.choice(STREETS), rnd.randrange(1, 120)), "PLZ": rnd.choice(PLZ),
               "Ort": "München", "Land": "D", "TelPrivat": "089 %07d" % rnd.randrange(1000000, 9999999)}
        R["CZAdr"].append(adr)
        R["CZPat"].append({"PatNr": patnr, "PId": "PID%06d" % (int(patnr) - 1000), "LfdNr": str(int(patnr) - 1000),
                           "AdrNr": adrnr, "ArbgAdrNr": "", "LebId": leb, "MdId": "2" if leb == "3" else "1",
                           "ArchivPatNr": "5" + patnr, "Aufnahme": "20%02d%02d%02d" % (rnd.randrange(10, 25),
                                                                                     rnd.randrange(1, 13), rnd.randrange(1, 29)),
                           "Tavro": "0"})
        is_private = rnd.random() < 0.12
        kas = rnd.choice(private if is_private else statutory_ik)
        vdesc = {"PatNr": patnr, "LfdNr": "1", "GueltigAb": "20240101", "GueltigBis": "", "KasNr": kas["KasNr"],
                 "KasName": kas["Name"], "IkNummer": kas["IkNummer"], "Privat": "1" if is_private else "0"}
        if is_private:
            vdesc.update({"PKVKASNAME": kas["Name"], "PKVKASNR": kas["KasNr"]})
        else:
            # Statutory patients come with their health card's master data, as read at the desk.
            versnr = "%s%09d" % ("ABCDEFGHKLMNPRSTUVWXZ"[n % 21], rnd.randrange(100000000, 999999999))
            street, _, house = adr["Strasse"].rpartition(" ")
            egk = {"Versicherten_ID": versnr, "Geburtsdatum": birth, "Vorname": first, "Nachname": name,
                   "Geschlecht": sex, "Strasse": street, "Hausnummer": house, "Postleitzahl": adr["PLZ"],
                   "Ort": adr["Ort"], "Wohnsitzlaendercode": "D", "Kostentraegerkennung": kas["IkNummer"],
                   "Kostentraegername": kas["Name"], "Versichertenart": "1", "BesonderePersonengruppe": "00",
                   "DMP_Kennzeichnung": "00", "Beginn": "20200101"}
            vdesc.update({"VersNr": versnr, "VStatus": "1", "VersArt": "1", "PersGruppe": "00", "KartenArt": "EGK",
                          "EinleseDatum": "2024%02d%02d" % (rnd.randrange(1, 13), rnd.randrange(1, 29)),
                          "EGKDaten": "".join("%s=%s\n" % (k, v) for k, v in egk.items())})
        R["CZVDesc"].append(vdesc)
        extra.append((patnr, leb, not is_private, birth >= "20070101"))
    return extra


def add_year(R, patienten, kassen):
    """Adds the year's records to R and returns the lab invoices (not records:
    files of the practice, filed when the demo practice is loaded)."""
    facts = patient_facts(patienten)
    facts += add_patients(R, 160, 1001 + len(patienten))
    add_fee_catalogue(R)
    plans_of = add_ebz_plans(R, facts, kassen, patienten)
    invoices = add_lab_invoices(R, facts, plans_of)
    add_treatments(R, facts, plans_of)
    add_archive(R, facts)
    return invoices
