#!/usr/bin/env python3
"""The cost of a matrix symbol a page (bench/RESULTS.md, "Matrix symbols").

    bench/mede_codigos.py --folimar F --pdf P [--paginas N] [--saida DIR]

Writes a spool of N pages (2,000 by default) of ten lines of text and two
payment lines (150 and 255 characters, ASCII as payment strings are), and
four format files: the ten lines alone, and with one QRCODE of the first
payment line, one of the second, one DATAMATRIX of the first. Each document
is converted beforehand; folimar-pdf --jobs 1 -o is timed on it by hyperfine
(3 runs), and the PDF's size is read. Prints one table row per format."""

import argparse
import json
import os
import random
import subprocess
import tempfile

a = argparse.ArgumentParser()
a.add_argument("--folimar", required=True)
a.add_argument("--pdf", required=True)
a.add_argument("--paginas", type=int, default=2000)
a.add_argument("--saida")
o = a.parse_args()

r = random.Random(5)
linhas = []
for p in range(o.paginas):
    linhas.append(".secao 1")
    for i in range(10):
        linhas.append(f"Linha {i} da pagina {p} - Cliente {r.randint(1, 99999)} valor {r.randint(1, 999)},{r.randint(0, 99):02d}")
    linhas.append(".secao 2")
    pix = (f"00020101021226580014BR.GOV.BCB.PIX0136{r.randint(10**35, 10**36 - 1)}520400005303986540"
           f"{r.randint(1, 9)}{r.randint(10, 99)}.{r.randint(10, 99)}5802BR5925PAGAMENTO CLIENTE {p:07d}"
           "6009SAO PAULO62070503***6304")
    linhas += [pix[:150], (pix * 3)[:255], "\f"]
textos = "".join(f'INPUT 1 {1 + 0.3 * i:.1f} A10 "" 1\n' for i in range(10))
formatos = {
    "ten texts": textos,
    "and a QR Code of 150 characters (1.5 in)": textos + "QRCODE 5 1 1.5 2\n",
    "and a QR Code of 255 characters (1.8 in)": textos + "IGNORA 2\nQRCODE 5 1 1.8 2\n",
    "and a Data Matrix of 150 characters (1.5 in)": textos + "DATAMATRIX 5 1 1.5 2\n",
}
with tempfile.TemporaryDirectory() as tmp:
    pasta = o.saida or tmp
    with open(os.path.join(pasta, "spool.txt"), "w") as f:
        f.write("\n".join(linhas) + "\n")
    for k, (nome, fmt) in enumerate(formatos.items()):
        with open(os.path.join(pasta, f"{k}.fmt"), "w") as f:
            f.write(fmt)
        with open(os.path.join(pasta, f"{k}.xml"), "wb") as f:
            subprocess.run([o.folimar, "--quiet", "spool.txt", f"{k}.fmt"], cwd=pasta, stdout=f, check=True)
        pdf = os.path.join(pasta, f"{k}.pdf")
        subprocess.run(["hyperfine", "-N", "-w", "1", "-r", "3", "--export-json", os.path.join(pasta, "h.json"),
                        f"{o.pdf} -q --jobs 1 -o {pdf} {os.path.join(pasta, f'{k}.xml')}"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(pasta, "h.json")) as f:
            h = json.load(f)["results"][0]
        tamanho = os.path.getsize(pdf)
        print(f"| {nome} | {o.paginas:,} | {h['mean']:.2f} ± {h['stddev']:.2f} | {h['user']:.2f} | "
              f"{1000 * h['user'] / o.paginas:.2f} | {tamanho / o.paginas:,.0f} |")
