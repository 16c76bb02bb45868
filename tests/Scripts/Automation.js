// The same in JScript, as cscript runs it: a Range walked with an Enumerator, the workbook saved
// as text. Automation.js.out is what it prints.
var excel = WScript.CreateObject("Excel.Application");
WScript.Echo("Application: " + excel.Name);
var book = excel.Workbooks.Add();
var sheet = book.Worksheets(1);
for (var row = 1; row <= 3; row++) {
  sheet.Cells(row, 1).Value = row * 10;
  sheet.Cells(row, 2).Value = "item " + row;
}
sheet.Cells(4, 1).Formula = "=SUM(A1:A3)";
var values = new VBArray(sheet.Range("A1:B3").Value);  // the safe array, read column by column
WScript.Echo("array " + values.ubound(1) + " x " + values.ubound(2) + ": " + values.toArray().join(","));
for (var cells = new Enumerator(sheet.Range("A1:B4")); !cells.atEnd(); cells.moveNext()) {
  var cell = cells.item();
  WScript.Echo(cell.Address(false, false) + " " + typeof cell.Value + " " + cell.Value);
}
book.SaveAs("c:\\Donnees\\script-js.txt", -4158);  // xlCurrentPlatformText
book.Close(false);
excel.Quit();
WScript.Echo("done");
