' An automation script in VBScript, as cscript runs it against the registered server: late
' bound through the script engine's own IDispatch calls. Automation.vbs.out is what it prints.
Option Explicit
Dim excel, book, sheet, row, cell, values, saved, note
Set excel = CreateObject("Excel.Application")
WScript.Echo "Application: " & excel.Name
Set book = excel.Workbooks.Add
Set sheet = book.Worksheets(1)
For row = 1 To 3
  sheet.Cells(row, 1) = row * 10
  sheet.Cells(row, 2) = "item " & row
Next
excel.UserName = "Script User"
book.Names.Add "Amounts", sheet.Range("A1:A3")
sheet.Range("B1").AddComment "checked"
sheet.Cells(4, 1).Formula = "=SUM(Amounts)"
values = sheet.Range("A1:B3").Value   ' a 1-based two-dimensional array, rows first
WScript.Echo "array " & UBound(values, 1) & " x " & UBound(values, 2) & ": " & values(3, 1) & ", " & values(1, 2)
WScript.Echo "used range " & sheet.UsedRange.Address
For Each cell In sheet.Range("A1:B4")
  WScript.Echo cell.Address(False, False) & " " & TypeName(cell.Value) & " " & cell.Value
Next
book.SaveAs "c:\Donnees\script-vbs.xls", 56   ' xlExcel8
book.SaveAs "c:\Donnees\script-vbs.csv", 6    ' xlCSV
book.Close False
Set saved = excel.Workbooks.Open("c:\Donnees\script-vbs.xls")
WScript.Echo "reopened A4: " & saved.Worksheets(1).Range("A4").Formula & " = " & saved.Worksheets(1).Range("A4").Value
Set note = saved.Worksheets(1).Range("B1").Comment
WScript.Echo "comment: " & note.Text & " by " & note.Author & "; " & saved.Names.Count & " name: " & saved.Names("Amounts").RefersTo
saved.Close False
excel.Quit
WScript.Echo "done"
