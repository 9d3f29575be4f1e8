# Reference values of psi_grades_logit_probit.vka: the PSI teaching-method grade data
# (the 32 rows of the script) fitted by glm.
d <- read.table(text = "
2.66 20 0 0
2.89 22 0 0
3.28 24 0 0
2.92 12 0 0
4 21 0 1
2.86 17 0 0
2.76 17 0 0
2.87 21 0 0
3.03 25 0 0
3.92 29 0 1
2.63 20 0 0
3.32 23 0 0
3.57 23 0 0
3.26 25 0 1
3.53 26 0 0
2.74 19 0 0
2.75 25 0 0
2.83 19 0 0
3.12 23 1 0
3.16 25 1 1
2.06 22 1 0
3.62 28 1 1
2.89 14 1 0
3.51 26 1 0
3.54 24 1 1
2.83 27 1 1
3.39 17 1 1
2.67 24 1 0
3.65 21 1 1
4 23 1 1
3.1 21 1 0
2.39 19 1 1", col.names = c("GPA", "TUCE", "PSI", "GRADE"))
for (link in c("logit", "probit")) {
  m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = link), data = d)
  cat(link, "LLF", format(as.numeric(logLik(m)), digits = 7), "\n")
  print(signif(coef(m), 7))
  print(signif(sqrt(diag(vcov(m))), 7))
}
m <- glm(GRADE ~ GPA + TUCE + PSI, family = binomial(link = "probit"), data = d)
cat("probit fitted probabilities, rows 1-5:", signif(fitted(m)[1:5], 7), "\n")
