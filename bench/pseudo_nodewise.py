"""Node-wise logistic regressions, the benchmark peer of fitising's pseudo
fit: spin j regressed on the other spins, one unpenalised L-BFGS fit per
spin, the spins shared among PROCESSES processes of one BLAS thread each.

  OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 taskset -c 0-3 \
    /usr/bin/python3 bench/pseudo_nodewise.py build/bench-pseudo/data_50.csv 4

prints the seconds and writes FILE.nodewise.csv: W (n x n, W[j, k] from
spin j's regression, coefficients halved: p(x_j = +1 | rest) =
sigmoid(2 h_j)) and b as its last row.
"""
import sys
import time
from multiprocessing import Pool

import numpy as np
from sklearn.linear_model import LogisticRegression

X = None


def load(path):
    global X
    X = np.loadtxt(path, delimiter=",")


def fit_spin(j):
    others = np.delete(np.arange(X.shape[1]), j)
    model = LogisticRegression(penalty=None, solver="lbfgs", tol=1e-8, max_iter=100000)
    model.fit(X[:, others], X[:, j] > 0)
    return j, others, model.coef_[0] / 2, model.intercept_[0] / 2, model.n_iter_[0]


def main():
    path, processes = sys.argv[1], int(sys.argv[2])
    load(path)
    n = X.shape[1]
    start = time.perf_counter()
    with Pool(processes, initializer=load, initargs=(path,)) as pool:
        results = pool.map(fit_spin, range(n))
    seconds = time.perf_counter() - start
    W = np.zeros((n, n))
    b = np.zeros(n)
    iterations = []
    for j, others, coef, intercept, iters in results:
        W[j, others] = coef
        b[j] = intercept
        iterations.append(iters)
    np.savetxt(path + ".nodewise.csv", np.vstack([W, b]), delimiter=",", fmt="%.17g")
    print(f"{path}: {n} regressions on {processes} processes: {seconds:.2f} s (loading excluded), "
          f"iterations {min(iterations)} to {max(iterations)}")


if __name__ == "__main__":
    main()
