#!/usr/bin/env python3
"""Measures folimar-pdf --per-key (one PDF per bill) against one PDF.

    mede_entrega.py --folimar F --pdf P [--contas 20000] [--rodadas 2]

conta-luz converted with --chave instalacao, repeated until it holds the
bills asked for (5 bills of two sides a run, two documents), is drawn in
turns, on every core (no --jobs), into one PDF (-o) and into one PDF per bill
(--per-key); each cell the median of the rounds, the load average beside it.
Then the mean bytes per file: of conta-luz's bills, and of a one-side bill
with the same logo (a format of its own, 200 bills). Writes Markdown on
standard output.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXEMPLO = os.path.join(RAIZ, "examples", "conta-luz")

UM_LADO = b"""CAPTURA 1 cliente:1:30 conta:31:10
IMAGEM 6.4 0.5 1.2 1 logo-vale.bmp
TEXTO 0.8 1 A16 N "Aviso de d\\'ebito"
MOSTRA 0.8 1.5 A11 N cliente
MOSTRA 0.8 1.8 A10 N conta
INPUT 0.8 2.4 A10 "" 2
INPUT 0.8 2.7 A12 N 2
"""


def carga():
    return "%.1f" % os.getloadavg()[0]


def cronometra(cmd, cwd):
    t = time.monotonic()
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - t


def media_por_arquivo(pasta):
    arquivos = [f for f in os.listdir(pasta) if f.endswith(".pdf")]
    return sum(os.path.getsize(os.path.join(pasta, f)) for f in arquivos) / len(arquivos), len(arquivos)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--folimar", required=True)
    a.add_argument("--pdf", required=True)
    a.add_argument("--contas", type=int, default=20000)
    a.add_argument("--rodadas", type=int, default=2)
    o = a.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        um = subprocess.run([o.folimar, "--quiet", "--chave", "instalacao", "spool.txt", "conta.fmt"],
                            cwd=EXEMPLO, stdout=subprocess.PIPE, check=True).stdout
        fluxo = os.path.join(tmp, "fluxo.xml")
        with open(fluxo, "wb") as f:
            f.write(um * (o.contas // 5))
        linhas = []
        tempos = {"um": [], "chave": []}
        cargas = []
        for _ in range(o.rodadas):
            for caso in ("um", "chave"):
                pasta = os.path.join(tmp, "faturas")
                shutil.rmtree(pasta, ignore_errors=True)
                destino = ["-o", os.path.join(tmp, "um.pdf")] if caso == "um" else \
                    ["--per-key", os.path.join(pasta, "fatura-%k-%n.pdf")]
                cargas.append(carga())
                tempos[caso].append(cronometra([o.pdf, "-q", "--images", EXEMPLO] + destino + [fluxo], tmp))
        um_s = statistics.median(tempos["um"])
        chave_s = statistics.median(tempos["chave"])
        media, n = media_por_arquivo(os.path.join(tmp, "faturas"))
        linhas.append(f"| {o.contas:,} bills, {2 * o.contas:,} sides | {um_s:.1f} | {chave_s:.1f} | "
                      f"{chave_s / um_s:.2f} | {n:,} | {media / 1024:.1f} | {', '.join(cargas)} |")
        # A one-side bill with the logo.
        pasta = os.path.join(tmp, "um-lado")
        os.makedirs(pasta)
        shutil.copy(os.path.join(EXEMPLO, "logo-vale.bmp"), pasta)
        with open(os.path.join(pasta, "aviso.fmt"), "wb") as f:
            f.write(UM_LADO)
        with open(os.path.join(pasta, "spool.txt"), "wb") as f:
            f.write(b"SALTA_PAGINA\n".join(
                b".secao 1\n%-30s%010d\n.secao 2\nVencimento 15/06/2009\nTotal R$ %d,00\n" %
                (b"CLIENTE %d" % i, i, i) for i in range(1, 201)))
        r = subprocess.run([o.folimar, "--quiet", "--chave", "conta", "spool.txt", "aviso.fmt"],
                           cwd=pasta, stdout=subprocess.PIPE, check=True).stdout
        subprocess.run([o.pdf, "-q", "--jobs", "1", "--per-key", "f/%k.pdf"], input=r, cwd=pasta,
                       check=True)
        media1, n1 = media_por_arquivo(os.path.join(pasta, "f"))
    print("| stream | one PDF, s | one PDF per bill, s | ratio | files | KiB per file | load average (1 min) before each run |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for l in linhas:
        print(l)
    print()
    print(f"One-side bill with the logo: {n1} files, {media1 / 1024:.1f} KiB per file.")


main()
