# Reference values of the diagnostics script tests, computed once with base R
# (Rscript make_refs.R from this folder); the printed values are copied into
# the comments of the scripts that use them.
options(digits = 12)
source("longley.R")
d <- longley_vk
fit <- lm(Y ~ X1 + X2 + X3 + X4 + X5 + X6, data = d)
b <- coef(fit); V <- vcov(fit); df <- fit$df.residual
wald <- function(R, r, c = R %*% b - r) {  # R b = r (c: the values at b)
  W <- drop(t(c) %*% solve(R %*% V %*% t(R)) %*% c); q <- nrow(R)
  cat(sprintf("  F %.10g p %.6f  W %.10g p %.6f  bound %.6f\n", W / q,
              pf(W / q, q, df, lower.tail = FALSE), W, pchisq(W, q, lower.tail = FALSE), min(1, q / W)))
}
cat("TEST X1=0: t", b["X1"] / sqrt(V["X1", "X1"]), "\n"); wald(rbind(c(0,1,0,0,0,0,0)), 0)
g <- c(0, 0, b["X3"], b["X2"], 0, 0, 0)
cat("TEST X2*X3=0.01: value", b["X2"] * b["X3"] - 0.01, "se", sqrt(drop(t(g) %*% V %*% g)), "\n")
wald(rbind(g), 0, b["X2"] * b["X3"] - 0.01)
cat("TEST X1=0, X4+X5=0:\n"); wald(rbind(c(0,1,0,0,0,0,0), c(0,0,0,0,1,1,0)), c(0, 0))
cat("TEST X4=CONSTANT/1000, X6=0:\n"); wald(rbind(c(-1/1000,0,0,0,1,0,0), c(0,0,0,0,0,0,1)), c(0, 0))
cat("TEST X3=0: t", b["X3"] / sqrt(V["X3", "X3"]), "p", 2 * pt(-abs(b["X3"] / sqrt(V["X3", "X3"])), df), "\n")
cat("RESTRICT X4=X5, X1=X3:\n")
red <- lm(Y ~ I(X1 + X3) + X2 + I(X4 + X5) + X6, data = d)
print(cbind(coef(red), sqrt(diag(vcov(red)))))
cat("  SSE", sum(resid(red)^2), "DF", red$df.residual, "\n")
cat("FCAST after OLSQ Y X1 X4 X6 on rows 1..12:\n")
est <- lm(Y ~ X1 + X4 + X6, data = d[1:12, ])
print(coef(est), digits = 12)
pr <- predict(est, newdata = d, se.fit = TRUE)
fse <- sqrt(pr$se.fit^2 + pr$residual.scale^2)
e <- d$Y - pr$fit
cat("  forecast s.e. rows 13..16:", sprintf("%.3f", fse[13:16]), "\n")
measures <- function(y, e) {
  n <- length(e); p <- y - e; mse <- sum(e^2) / n
  sy <- sqrt(sum((y - mean(y))^2) / n); sp <- sqrt(sum((p - mean(p))^2) / n)
  bias <- (mean(p) - mean(y))^2 / mse; var <- (sp - sy)^2 / mse; cov <- 1 - bias - var
  r <- 1 - cov * mse / (2 * sp * sy); reg <- (sp - r * sy)^2 / mse
  cat(sprintf("  mean %.5g sse %.5g mse %.5g mae %.5g rmse %.5g mspe %.5g U %.3f\n", mean(e), sum(e^2),
              mse, mean(abs(e)), sqrt(mse), mean((100 * e / y)^2), sqrt(sum(e[-1]^2) / sum(diff(y)^2))))
  cat(sprintf("  bias %.5g var %.5g cov %.5g reg %.5g dist %.5g r2op %.4f\n", bias, var, cov, reg,
              1 - reg - bias, cor(y, p)^2))
}
measures(d$Y, e); measures(d$Y[13:16], e[13:16])
cat("DIAGNOSE on diag30.txt (Y on X1 X2 and a constant):\n")
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))
f <- lm(Y ~ X1 + X2, data = dd); e <- resid(f); N <- nrow(dd); X <- model.matrix(f)
yh <- fitted(f); s <- e^2; sse <- sum(s); ssts <- sum((s - mean(s))^2)
V <- vcov(f); sig2 <- sse / f$df.residual
L <- min(N %/% 3, 24); c0 <- sum(e^2)
for (j in 1:(L - 1)) {
  r <- sum(e[1:(N - j)] * e[(1 + j):N]) / c0
  a <- colSums(X[(j + 1):N, , drop = FALSE] * e[1:(N - j)]); G <- drop(t(a) %*% (V / sig2) %*% a)
  lm2 <- N * c0 * r^2 / (sum(e[1:(N - j)]^2) - G)
  cat(sprintf("  lag %2d rho %.4f t %.4f lm %.4f dw %.4f Q %.4f (Box.test %.4f)\n", j, r, r * sqrt(N),
              sqrt(abs(lm2)), sum(diff(e, lag = j)^2) / c0, N * (N + 2) * sum(sapply(1:j, function(i)
              (sum(e[1:(N - i)] * e[(1 + i):N]) / c0)^2 / (N - i))), Box.test(e, lag = j, type = "Ljung")$statistic))
}
cat(sprintf("  Box-Pierce %d df %.3f\n", L - 1, N * sum(sapply(1:(L - 1), function(i) (sum(e[1:(N - i)] * e[(1 + i):N]) / c0)^2))))
cs <- function(x) N * sum((x - mean(x)) * s)^2 / (ssts * sum((x - mean(x))^2))
chi <- function(lbl, x, df) cat(sprintf("  %-10s %.3f df %d p %.5f\n", lbl, x, df, pchisq(x, df, lower.tail = FALSE)))
chi("yhat", cs(yh), 1); chi("yhat^2", cs(yh^2), 1); chi("log yhat^2", cs(log(yh^2)), 1)
q <- s[-N]; s2 <- s[-1]; chi("arch", (N - 1) * sum((q - mean(q)) * s2)^2 / (sum((s2 - mean(s2))^2) * sum((q - mean(q))^2)), 1)
hv <- lm(log(s) ~ X1 + X2, data = dd); chi("harvey", (sum((log(s) - mean(log(s)))^2) - sum(resid(hv)^2)) / 4.9348, 2)
gj <- lm(abs(e) ~ X1 + X2, data = dd); chi("glejser", (sum(e^2) - sum(abs(e))^2 / N - sum(resid(gj)^2)) / ((1 - 2 / pi) * sse / N), 2)
white <- function(fo, q) { R <- sum(resid(lm(fo, data = cbind(dd, s = s)))^2)
  chi("koenker", N * (1 - R / ssts), 2 + q); chi("bpg", (ssts - R) / (2 * (sse / N)^2), 2 + q) }
white(s ~ X1 + X2, 0); white(s ~ X1 + X2 + I(X1^2) + I(X2^2), 2); white(s ~ X1 + X2 + I(X1^2) + I(X2^2) + I(X1 * X2), 3)
for (m in 1:3) { R <- sum(resid(lm(Y ~ X1 + X2 + poly(yh, m + 1, raw = TRUE)[, -1, drop = FALSE], data = dd))^2)
  F <- ((sse - R) / m) / (R / (N - 3 - m)); cat(sprintf("  RESET(%d) %.5g p %.3f\n", m + 1, F, pf(F, m, N - 3 - m, lower.tail = FALSE))) }
fres <- function(w) for (m in c(2, 4, 6)) { Z <- cbind(sin(w), cos(w), sin(2 * w), cos(2 * w), sin(3 * w), cos(3 * w))[, 1:m]
  R <- sum(resid(lm(dd$Y ~ X + Z - 1))^2); F <- ((sse - R) / m) / (R / (N - 3 - m))
  cat(sprintf("  FRESET(%d) %.5g p %.3f\n", m / 2, F, pf(F, m, N - 3 - m, lower.tail = FALSE))) }
fres(pi * (2 * yh - (min(yh) + max(yh))) / (max(yh) - min(yh))); fres(2 * pi * sin(yh)^2 - pi)
cat("Recursive residuals on diag30.txt:\n")
recres <- function(X, y) { K <- ncol(X); N <- nrow(X); sapply((K + 1):N, function(t) {
  A <- X[1:(t - 1), , drop = FALSE]; b <- solve(crossprod(A), crossprod(A, y[1:(t - 1)]));
  (y[t] - sum(X[t, ] * b)) / sqrt(1 + drop(t(X[t, ]) %*% solve(crossprod(A)) %*% X[t, ])) }) }
yv <- dd$Y; K <- ncol(X); n <- N - K
wf <- recres(X, yv); wb <- recres(X[N:1, ], yv[N:1])
sw <- sd(wf); cat("  forward w:", sprintf("%.5g", wf[c(1, 2, n)]), " CUSUM end", sprintf("%.5f", sum(wf) / sw),
  " CUSUMSQ at 1:", sprintf("%.5f", wf[1]^2 / sse), "\n")
M <- n %/% 3; cat(sprintf("  Harvey-Collier %.4f df %d  Harvey-Phillips %.4f M %d\n", sum(wf) / sw / sqrt(n), n - 1,
  sum(wf[(n - M + 1):n]^2) / sum(wf[1:M]^2), M))
swb <- sd(wb); cat(sprintf("  backwards: first w %.5g  Harvey-Collier %.4f\n", wb[1], sum(wb) / swb / sqrt(n)))
cat("  Chow and Goldfeld-Quandt (GQOBS=2) by direct fits:\n")
ssr <- function(r) if (length(r) > K) sum(resid(lm(yv[r] ~ X[r, ] - 1))^2) else 0
for (m in c(5, 10, 15, 25)) { S1 <- ssr(1:m); S2 <- ssr((m + 1):N); F <- ((sse - S1 - S2) / K) / ((S1 + S2) / (N - 2 * K))
  G1 <- ssr(1:(m - 1)); G2 <- ssr((m + 2):N); d1 <- m - K - 1; d2 <- N - m - K - 1; Q <- (G1 / d1) / (G2 / d2)
  pq <- pf(Q, d1, d2, lower.tail = FALSE); if (Q < 1) pq <- 1 - pq
  cat(sprintf("    m %2d SSE1 %.5g SSE2 %.5g Chow %.5g p %.3f GQ %.4g (%d,%d) p %.3f\n", m, S1, S2, F,
    pf(F, K, N - 2 * K, lower.tail = FALSE), Q, d1, d2, pq)) }
cat("Influence on rows 1..12 of diag30.txt (Y on X1 X2 and a constant):\n")
f12 <- lm(Y ~ X1 + X2, data = dd[1:12, ]); im <- influence.measures(f12)$infmat
h <- hatvalues(f12); e12 <- resid(f12)
print(round(cbind(resid = e12, rstudent = rstudent(f12), hat = h, covr = im[, "cov.r"], dffits = im[, "dffit"],
  dffit = e12 * h / (1 - h), im[, c("dfb.X1", "dfb.X2", "dfb.1_")]), 4))
cat(sprintf("  PRESS %.5g  Schmidt %.5g  Stone %.5g\n", sum((e12 / (1 - h))^2), sum(e12^2 / (1 - h)),
  sum(e12^2) / sum((1 - h)^2)))
cat("Jackknife on diag30.txt (Y on X1 X2 and a constant):\n")
full <- coef(f); ps <- t(sapply(1:N, function(t) N * full - (N - 1) * coef(lm(Y ~ X1 + X2, data = dd[-t, ]))))
print(rbind(average = colMeans(ps), st.err = apply(ps, 2, sd) / sqrt(N)), digits = 6)
cat("Hansen and Pinkse tests on diag30.txt:\n")
Fs <- cbind(X * e, e^2 - sse / N); S <- apply(Fs, 2, cumsum); Vh <- crossprod(Fs)
cat("  L_j:", sprintf("%.5g", colSums(S^2) / (N * colSums(Fs^2))), " joint:",
    sprintf("%.5g", sum(diag(S %*% solve(Vh) %*% t(S))) / N), "\n")
s <- sort(abs(e))[(N + 1) %/% 2] / 0.675; u <- e / s; kf <- function(x) exp(-x^2 / 2)
B <- sapply(1:N, function(t) { r <- which(abs(t - (1:N)) >= 2); mean(kf(u[t] - u[r])) })
A <- sapply(1:(N - 1), function(t) { r <- which(abs(t - (1:(N - 1))) >= 2); mean(kf(u[t] - u[r]) * kf(u[t + 1] - u[r + 1])) })
Bb <- mean(B); Pi <- sum(B[-N] * B[-1]) / (N - 1); Ab <- mean(A); D <- mean(B^2) - Bb^2
cat(sprintf("  Pinkse C %.5g\n", 0.5 * N * ((Ab - Pi)^2 + (Pi - Bb^2)^2) / D^2))
cat("Polynomial distributed lag X1 lags 0..5, degree 2 (Almon), on diag30.txt rows 6..30:\n")
L <- sapply(0:5, function(l) dd$X1[(6 - l):(N - l)]); H <- outer(0:5, 0:2, "^")
al <- lm(dd$Y[6:N] ~ I(L %*% H)); g <- coef(al)[-1]; Vg <- vcov(al)[-1, -1]
beta <- drop(H %*% g); seb <- sqrt(diag(H %*% Vg %*% t(H)))
print(rbind(beta = beta, se = seb), digits = 8); cat("  constant", coef(al)[1], " SSE", sum(resid(al)^2), "\n")
cat("Same with both end points constrained (type 3): beta_l = g (l + 1)(6 - l):\n")
h3 <- (0:5 + 1) * (6 - 0:5); a3 <- lm(dd$Y[6:N] ~ I(L %*% h3))
cat("  beta", sprintf("%.6g", coef(a3)[2] * h3), " SSE", sum(resid(a3)^2), "\n")
