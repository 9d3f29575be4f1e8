# Reference values of distrib_inverse_critical_values.vka.
p <- c(0.05, 0.01, 0.5, 0.975)
print(qnorm(p, lower.tail = FALSE), digits = 10)
print(qchisq(p, 3, lower.tail = FALSE), digits = 10)
print(qf(p, 3, 10, lower.tail = FALSE), digits = 10)
print(qt(p, 5, lower.tail = FALSE), digits = 10)
print(qgamma(0.05, shape = 3, scale = 2, lower.tail = FALSE), digits = 14)
print(qbeta(0.05, 2, 3, lower.tail = FALSE), digits = 10)
print(qexp(0.05, 1 / 2, lower.tail = FALSE), digits = 12)
