// page tests follow
