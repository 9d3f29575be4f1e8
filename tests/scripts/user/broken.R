stop("the model cannot be fitted")
