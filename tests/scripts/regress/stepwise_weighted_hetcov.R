d <- data.frame(
  y  = c(78.5, 74.3, 104.3, 87.6, 95.9, 109.2, 102.7, 72.5, 93.1, 115.9, 83.8, 113.3, 109.4),
  x1 = c(7, 1, 11, 11, 7, 11, 3, 1, 2, 21, 1, 11, 10),
  x2 = c(26, 29, 56, 31, 52, 55, 71, 31, 54, 47, 40, 66, 68),
  x3 = c(6, 15, 8, 8, 6, 9, 17, 22, 18, 4, 23, 9, 8),
  x4 = c(60, 52, 20, 47, 33, 22, 6, 44, 22, 26, 34, 12, 12),
  wt = c(1, 2, 1, 3, 2, 1, 2, 1, 3, 1, 2, 2, 1))
# Stepping by F probabilities on weighted least squares: enter the candidate
# with the smallest p while p <= pe, then remove the weakest while p > px.
stepw <- function(ww, pe, px, cands = c("x1", "x2", "x3", "x4")) {
  inn <- character(0)
  fit <- function(v) { dd <- d; dd$ww <- ww; lm(reformulate(if (length(v)) v else "1", "y"), data = dd, weights = ww) }
  repeat {
    out <- setdiff(cands, inn); if (!length(out)) break
    f0 <- fit(inn)
    tab <- t(sapply(out, function(v) { a <- anova(f0, fit(c(inn, v))); c(a$F[2], a$Res.Df[2], a$`Pr(>F)`[2]) }))
    best <- which.min(tab[, 3])
    if (tab[best, 3] > pe) { cat("not entered:\n"); print(tab, digits = 8); break }
    cat("in ", out[best], format(tab[best, ], digits = 8), "\n"); inn <- c(inn, out[best])
    repeat {
      f1 <- fit(inn)
      dr <- t(sapply(inn, function(v) { a <- anova(fit(setdiff(inn, v)), f1); c(a$F[2], a$Res.Df[2], a$`Pr(>F)`[2]) }))
      wk <- which.max(dr[, 3]); if (dr[wk, 3] <= px) break
      cat("out", inn[wk], format(dr[wk, ], digits = 8), "\n"); inn <- inn[-wk]
    }
  }
  fit(inn)
}
white <- function(f) {
  X <- model.matrix(f); ws <- sqrt(weights(f)); if (is.null(weights(f))) ws <- rep(1, nrow(X))
  Xs <- X * ws; e <- resid(f) * ws
  B <- solve(crossprod(Xs)); sqrt(diag(B %*% crossprod(Xs * e) %*% B))
}
cat("== weighted, PE=PX=0.15\n")
f <- stepw(d$wt, 0.15, 0.15); print(coef(summary(f))[, 1:2], digits = 11)
print(sum(weights(f) * resid(f)^2), digits = 11)
cat("== unweighted HETCOV, PE=PX=0.15: White (HC0) standard errors\n")
f <- stepw(rep(1, 13), 0.15, 0.15); print(coef(f), digits = 11); print(white(f), digits = 11)
cat("== weighted HETCOV\n")
f <- stepw(d$wt, 0.15, 0.15); print(white(f), digits = 11)
cat("== SET SKIPMISS, observation 4 weighted 0: it leaves the fit and the degrees of freedom\n")
wz <- d$wt; wz[4] <- 0
f <- stepw(wz, 0.15, 0.15); print(coef(summary(f))[, 1:2], digits = 11); print(df.residual(f))
