# Reference values of diagnose_model_families.vka (the grade data of gretl's greene19_1
# in psi_grades.txt: GPA TUCE PSI GRADE).
# Run: Rscript diagnose_model_families.R
options(digits = 10)
d <- read.table("psi_grades.txt", col.names = c("GPA", "TUCE", "PSI", "GRADE"))
for (link in c("probit", "logit")) {
  m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = link), data = d,
           control = glm.control(epsilon = 1e-14, maxit = 100))
  e <- residuals(m, type = "pearson")
  cat(link, "Pearson residuals, Ljung-Box Q(1), Q(4), Q(9):",
      sapply(c(1, 4, 9), function(l) Box.test(e, lag = l, type = "Ljung")$statistic), "\n")
  # The working regression: rows weighted by f / sqrt(P(1-P)), its
  # dependent variable the working value; RESET(2) adds the fit squared.
  eta <- predict(m, type = "link"); p <- fitted(m)
  f <- if (link == "probit") dnorm(eta) else p * (1 - p)
  s <- f / sqrt(p * (1 - p))
  X <- s * cbind(d$GPA, d$TUCE, d$PSI, 1); z <- s * (eta + (d$GRADE - p) / f)
  yh <- X %*% coef(m)[c(2, 3, 4, 1)]
  sse0 <- sum((z - yh)^2); a <- lm(z ~ 0 + X + I(yh^2)); sse1 <- sum(resid(a)^2)
  cat(link, "RESET(2) F:", (sse0 - sse1) / (sse1 / (32 - 5)), "\n")
}
# The correlogram takes the residuals about zero (a regression's residuals
# need no centring): Ljung-Box from the uncentred autocorrelations.
lb0 <- function(e, L) { n <- length(e); r <- sapply(1:L, function(j) sum(e[-(1:j)] * e[1:(n - j)]) / sum(e^2))
  n * (n + 2) * sum(r^2 / (n - 1:L)) }
for (link in c("probit", "logit")) {
  m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = link), data = d,
           control = glm.control(epsilon = 1e-14, maxit = 100))
  e <- residuals(m, type = "pearson")
  cat(link, "uncentred Ljung-Box Q(1), Q(4), Q(9):", sapply(c(1, 4, 9), function(l) lb0(e, l)), "\n")
}
