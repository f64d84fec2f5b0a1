#pragma once

class QWidget;

// Applies the active language to a dialog: its caption from DIALOG "IDD<template>_DLG" as it
// stands, and each control, in template order, from DIALOG "IDD<template>_<id>" with the escapes
// \t, \r and \n replaced. Keys that are missing or empty leave the text as built.
void TranslateDialog(QWidget* dialog, int templateId);

// The same for the controls of a form view (section VIEW); the caption is left alone.
void TranslateView(QWidget* view, int templateId);
