#!/usr/bin/env bash
# Prepares the demo beside the program: a small school-life database
# (pupils, meals, payments; French text as cp1252 bytes, character set NONE)
# made once through the embedded engine, and a "Mirvane.ini" pointing at it
# when the folder has none yet.
#   scripts/demo.sh BIN_DIR
set -euo pipefail

BIN_DIR="${1:?usage: $0 BIN_DIR}"
BIN_DIR="$(cd "$BIN_DIR" && pwd)"
DEMO_DIR="$BIN_DIR/demo"
DATABASE="$DEMO_DIR/mirvane.gdb"
INI="$BIN_DIR/Mirvane.ini"

# The embedded engine keeps its lock files there.
mkdir -p /tmp/firebird 2>/dev/null || true

# A demo made under the former name keeps its data and its settings under the
# name that the database dialog's "*.gdb" filter shows.
OLD_DATABASE="$DEMO_DIR/mirvane.fdb"
if [ -f "$OLD_DATABASE" ] && [ ! -f "$DATABASE" ]; then
    mv "$OLD_DATABASE" "$DATABASE"
    if [ -f "$INI" ]; then
        sed -i "s|$OLD_DATABASE|$DATABASE|" "$INI"
    fi
fi

if [ ! -f "$DATABASE" ]; then
    mkdir -p "$DEMO_DIR"
    partial="$DEMO_DIR/.mirvane.gdb.partial"
    script="$(mktemp)"
    trap 'rm -f "$script" "$partial"' EXIT
    rm -f "$partial"
    # Written in UTF-8 here, handed to the engine as cp1252 bytes.
    iconv -f UTF-8 -t CP1252 >"$script" <<SQL
SET SQL DIALECT 3;
CREATE DATABASE '$partial' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;

CREATE TABLE ELEVE (
    ID_ELEVE INTEGER NOT NULL PRIMARY KEY,
    NOM VARCHAR(40) NOT NULL,
    PRENOM VARCHAR(40),
    CLASSE CHAR(6),
    DATE_NAISSANCE DATE,
    BOURSIER SMALLINT DEFAULT 0,
    SOLDE NUMERIC(9,2),
    REMARQUE BLOB SUB_TYPE TEXT
);
CREATE TABLE REPAS (
    ID_REPAS INTEGER NOT NULL PRIMARY KEY,
    ID_ELEVE INTEGER NOT NULL REFERENCES ELEVE,
    JOUR DATE NOT NULL,
    SERVICE VARCHAR(30) NOT NULL,
    PRIX NUMERIC(6,2) NOT NULL,
    PASSAGE TIME
);
CREATE TABLE PAIEMENT (
    ID_PAIEMENT INTEGER NOT NULL PRIMARY KEY,
    ID_ELEVE INTEGER NOT NULL REFERENCES ELEVE,
    MONTANT NUMERIC(9,2) NOT NULL,
    MODE_PAIEMENT VARCHAR(20) NOT NULL,
    ENCAISSE_LE TIMESTAMP,
    TAUX_REMISE DOUBLE PRECISION,
    COMMENTAIRE VARCHAR(80)
);

INSERT INTO ELEVE VALUES (1, 'Dupont', 'Amélie', '6A', '2014-03-12', 0, 12.50, 'Allergie aux arachides.');
INSERT INTO ELEVE VALUES (2, 'Lefèvre', 'Noël', '6B', '2014-11-02', 1, -3.20, NULL);
INSERT INTO ELEVE VALUES (3, 'Müller', 'Jérôme', '5C', '2013-07-28', 0, 0.00, 'Régime sans porc.
Prévenir la cuisine la veille.');
INSERT INTO ELEVE VALUES (4, 'Garçon', 'Zoé', '4D', NULL, 0, NULL, NULL);
INSERT INTO ELEVE VALUES (5, 'Œuvray', 'Anaïs', '3E', '2011-01-30', 1, 47.85, 'Élève demi-pensionnaire « forfait 4 jours ».');
INSERT INTO ELEVE VALUES (6, 'Bérard', NULL, NULL, '2012-09-15', 0, 8.00, NULL);

INSERT INTO REPAS VALUES (1, 1, '2026-12-07', 'Déjeuner', 3.85, '12:05:00');
INSERT INTO REPAS VALUES (2, 2, '2026-12-07', 'Déjeuner', 3.85, '12:07:30');
INSERT INTO REPAS VALUES (3, 3, '2026-12-07', 'Goûter', 1.20, '16:30:00');
INSERT INTO REPAS VALUES (4, 5, '2026-12-08', 'Petit-déjeuner', 2.10, '07:45:00');
INSERT INTO REPAS VALUES (5, 1, '2026-12-08', 'Déjeuner', 3.85, NULL);
INSERT INTO REPAS VALUES (6, 4, '2026-12-08', 'Dîner (internat)', 4.60, '19:00:00');

INSERT INTO PAIEMENT VALUES (1, 1, 40.00, 'Chèque', '2026-12-01 09:15:00', NULL, 'Chèque n° 1234567');
INSERT INTO PAIEMENT VALUES (2, 2, 25.50, 'Espèces', '2026-12-02 17:40:12', 0.05, NULL);
INSERT INTO PAIEMENT VALUES (3, 5, 120.00, 'Prélèvement', '2026-12-03 00:00:00', 0.1, 'Trimestre d''hiver – 1/3');
INSERT INTO PAIEMENT VALUES (4, 3, 15.75, 'Carte bancaire', NULL, NULL, NULL);
COMMIT;
SQL
    isql-fb -q -user SYSDBA -i "$script" >/dev/null
    mv "$partial" "$DATABASE"
    rm -f "$script"
    trap - EXIT
    echo "demo.sh: demo database $DATABASE"
fi

if [ ! -f "$INI" ]; then
    printf '[General]\r\nBaseName=%s\r\nBaseServer=\r\nUserName=SYSDBA\r\nPassword=masterkey\r\nSQLDialect=3\r\n' \
        "$DATABASE" >"$INI"
    echo "demo.sh: settings file $INI"
fi
