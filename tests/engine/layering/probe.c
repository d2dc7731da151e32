/* The probe project is configured only; this file is never compiled. */
