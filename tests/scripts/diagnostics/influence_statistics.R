# References of the leverage-1 case of influence_statistics.vka, computed once
# with base R from tests/data/diagnostics (Rscript influence_statistics.R run
# in that folder). The other cases' references come from make_refs.R there;
# the NOMULSIG fit has the same leverages and DFBETAS as the plain one.
options(digits = 12)
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))[1:12, ]
dd$D6 <- as.numeric(seq_len(12) == 6)  # observation 6 alone: leverage 1
f <- lm(Y ~ X1 + X2 + D6, data = dd); h <- hatvalues(f); e <- resid(f)
im <- influence.measures(f)$infmat
print(round(cbind(resid = e, rstudent = rstudent(f), hat = h, covr = im[, "cov.r"],
  dffits = im[, "dffit"], dffit = e * h / (1 - h))[-6, ], 4))
cat(sprintf("  hat[6] %.6f  Stone %.5g\n", h[6], sum(e^2) / sum((1 - h)^2)))
# The sample 1-5, 8-12: the leverages stored, observations 6 and 7 untouched.
g <- lm(Y ~ X1 + X2, data = dd[c(1:5, 8:12), ]); print(round(hatvalues(g), 7))
cat(sprintf("  PRESS %.5g  Schmidt %.5g  Stone %.5g\n", sum((resid(g) / (1 - hatvalues(g)))^2),
  sum(resid(g)^2 / (1 - hatvalues(g))), sum(resid(g)^2) / sum((1 - hatvalues(g))^2)))
