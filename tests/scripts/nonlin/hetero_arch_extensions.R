# References of hetero_arch_extensions.vka and hetero_garch_bg.vka: ARCH models
# of the Bollerslev-Ghysels returns with the presample rule of PRESAMP (the
# least-squares residual variance J), maximised directly; standard errors
# from the information matrix, the outer product of the per-observation
# gradients and the numeric Hessian, and the per-observation gradients of
# the first two rows. Run from this folder: Rscript hetero_arch_extensions.R
library(numDeriv)
y <- read.table("bg_returns.txt")[[1]]
n <- length(y)
# e_t and h_t of the ARCH model; P = b (k), d (ARCH-M), th (r), a0, a (q), g (p), f (v), s.
eh <- function(P, X, q, p, r = 0, d = 0, power = 1, Z = NULL, presamp = TRUE, J) {
  k <- ncol(X); v <- if (is.null(Z)) 0 else ncol(Z); i <- k
  b <- P[seq_len(k)]; dd <- if (d) P[i + 1] else 0; i <- i + d
  th <- P[i + seq_len(r)]; i <- i + r; a0 <- P[i + 1]; a <- P[i + 1 + seq_len(q)]; i <- i + 1 + q
  g <- P[i + seq_len(p)]; i <- i + p; f <- P[i + seq_len(v)]; i <- i + v
  m <- if (presamp) J else P[i + 1]^2
  e <- h <- numeric(n); xb <- X %*% b; zf <- if (v) Z %*% f else rep(0, n)
  for (t in 1:n) {
    ht <- a0 + zf[t]
    for (j in seq_len(q)) ht <- ht + a[j] * (if (t - j >= 1) e[t - j]^2 else m)
    for (j in seq_len(p)) ht <- ht + g[j] * (if (t - j >= 1) h[t - j] else J)
    et <- y[t] - xb[t]
    if (d) et <- et - dd * (if (power == 0) log(ht) else ht^power)
    for (j in seq_len(r)) if (t - j >= 1) et <- et - th[j] * e[t - j]
    e[t] <- et; h[t] <- ht
  }
  list(e = e, h = h)
}
lt <- function(o) -(0.5 * (log(o$h) + o$e^2 / o$h) + 0.9189385332046739)
fit <- function(label, start, ...) {
  nll <- function(P) { o <- eh(P, ...); if (any(!is.finite(o$h)) || any(o$h < 1e-16)) return(1e300); -sum(lt(o)) }
  o <- optim(start, nll, method = "BFGS", gr = function(P) grad(nll, P),
             control = list(reltol = 1e-15, maxit = 2000))
  P <- o$par
  Je <- jacobian(function(P) eh(P, ...)$e, P); Jh <- jacobian(function(P) eh(P, ...)$h, P)
  G <- jacobian(function(P) lt(eh(P, ...)), P); h <- eh(P, ...)$h
  IM <- crossprod(Jh / (sqrt(2) * h)) + crossprod(Je / sqrt(h)); OP <- crossprod(G)
  HS <- hessian(nll, P)
  cat(label, "LLF", format(-o$value, digits = 12), "\n")
  se <- function(M) tryCatch(sqrt(diag(solve(M))), error = function(c) rep(NA, length(P)))
  print(cbind(coef = P, se_im = se(IM), se_opg = se(OP), se_hess = se(HS)), digits = 8)
  cat("gradient rows 1-2:\n"); print(G[1:2, ], digits = 8)
  invisible(P)
}
X <- matrix(1, n, 1)
J <- mean((y - mean(y))^2)
fit("garch11 presamp", c(mean(y), 0.01, 0.15, 0.8), X = X, q = 1, p = 1, J = J)
fit("garch11 s", c(mean(y), 0.01, 0.15, 0.8, sqrt(J)), X = X, q = 1, p = 1, presamp = FALSE, J = J)
fit("arch-m h", c(mean(y), 0, 0.01, 0.15, 0.8), X = X, q = 1, p = 1, d = 1, power = 1, J = J)
fit("arch-m sqrt h", c(mean(y), 0, 0.01, 0.15, 0.8), X = X, q = 1, p = 1, d = 1, power = 0.5, J = J)
fit("arch-m log h", c(mean(y), 0, 0.01, 0.15, 0.8), X = X, q = 1, p = 1, d = 1, power = 0, J = J)
fit("ma1 arch2", c(mean(y), 0, 0.1, 0.1, 0.1), X = X, q = 2, p = 0, r = 1, J = J)
# Observations 300-699, no PRESAMP: the presample parameter s is well away
# from 0 and its derivative runs through the GARCH recursion.
y <- read.table("bg_returns.txt")[[1]][300:699]; n <- length(y); X <- matrix(1, n, 1)
J <- mean((y - mean(y))^2)
fit("garch11 s obs 300-699", c(mean(y), 0.08, 0.25, 0.55, 1.7), X = X, q = 1, p = 1, presamp = FALSE, J = J)
# STARTING= on the whole sample: the estimates of the first run as starting
# values make J the mean squared residual at them; five values (those of the
# run above) give J as the fifth.
y <- read.table("bg_returns.txt")[[1]]; n <- length(y); X <- matrix(1, n, 1)
fit("garch11 J at start", c(-0.0061731812, 0.0107611142, 0.1531325362, 0.8059766765),
    X = X, q = 1, p = 1, J = mean((y + 0.0061731812)^2))
cat("J", format(mean((y + 0.0061731812)^2), digits = 10), "\n")
fit("garch11 J given", c(-0.019917222, 0.078105442, 0.257760148, 0.569984085), X = X, q = 1, p = 1, J = 1.750377538)
# MA(1) errors with ARCH(2)-GARCH(1) and the skipped-day dummy in the
# variance.
Z <- matrix(read.table("bg_returns.txt")[[2]], n, 1); J <- mean((y - mean(y))^2)
fit("ma1 arch2 garch1 dayskip", c(mean(y), 0.04, 0, 0.2, -0.08, 0.85, 0.05),
    X = X, q = 2, p = 1, r = 1, Z = Z, J = J)
